#include "text_runs.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/short_text.h"

namespace zorv {
namespace {

// Thrown when the spelled texts would not fit the records' 32-bit offsets;
// `zorv_expand` reports it as an internal failure.
struct SpelledTextTooLong {};

bool at_call_site(const zorv_token& record) { return record.span == ZORV_CALL_SITE && record.kind != ZORV_COPY; }

char punct_char(const zorv_token& record, std::string_view text) { return text[record.text_offset]; }

// Whether each identifier, literal and punct can be spelled, from the last
// one back: a joint punct only before a punct that can be spelled too, which
// the text then joins as it joined them (`::`, `->`), or a lifetime's tick
// before its name. `/` never joins `/` or `*`, which would open a comment.
std::vector<std::uint8_t> spellable_tokens(const zorv_token* records, std::size_t count, std::string_view text) {
  std::vector<std::uint8_t> spellable(count, 0);
  for (std::size_t i = count; i-- > 0;) {
    const zorv_token& record = records[i];
    if (!at_call_site(record)) continue;
    switch (record.kind) {
      case ZORV_IDENT:
      case ZORV_LITERAL: spellable[i] = true; break;
      case ZORV_PUNCT: {
        if (record.detail != ZORV_JOINT) {
          spellable[i] = true;
          break;
        }
        if (i + 1 == count || !spellable[i + 1]) break;
        const zorv_token& next = records[i + 1];
        const char character = punct_char(record, text);
        if (next.kind == ZORV_PUNCT) {
          const char following = punct_char(next, text);
          spellable[i] = !(character == '/' && (following == '/' || following == '*'));
        } else if (next.kind == ZORV_IDENT && character == '\'') {
          spellable[i] = text.substr(next.text_offset, 2) != "r#";
        }
        break;
      }
      default: break;
    }
  }
  return spellable;
}

// For every record that starts a tree that can be spelled whole, the index
// after that tree; 0 for the others.
std::vector<std::uint32_t> spellable_tree_ends(const zorv_token* records, std::size_t count, std::string_view text) {
  const std::vector<std::uint8_t> spellable = spellable_tokens(records, count, text);
  std::vector<std::uint32_t> ends(count, 0);
  // The open groups, innermost last, and whether all of each so far can be
  // spelled: no group nests deeper than there are records.
  std::vector<std::uint32_t> open(count);
  std::vector<std::uint8_t> whole_so_far(count);
  std::size_t depth = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const zorv_token& record = records[i];
    if (record.kind == ZORV_OPEN) {
      open[depth] = static_cast<std::uint32_t>(i);
      whole_so_far[depth] = at_call_site(record) && record.detail != ZORV_NO_DELIMITER;
      ++depth;
      continue;
    }
    bool whole = spellable[i] != 0;
    if (record.kind == ZORV_CLOSE) {
      if (depth == 0) continue;
      --depth;
      whole = whole_so_far[depth] && at_call_site(record);
      if (whole) ends[open[depth]] = static_cast<std::uint32_t>(i + 1);
    } else if (whole) {
      ends[i] = static_cast<std::uint32_t>(i + 1);
    }
    if (depth > 0) whole_so_far[depth - 1] = whole_so_far[depth - 1] && whole;
  }
  return ends;
}

// Writes the text of the records from `first` to `last` at `out`, and
// returns where it ends. Each record takes at most its text and two more
// characters; a space is written after every one, and left to be
// overwritten after a joint punct and an opening delimiter.
char* spell(const zorv_token* first, const zorv_token* last, std::string_view text, char* out) {
  static constexpr char kOpening[] = {'(', '{', '['};
  static constexpr char kClosing[] = {')', '}', ']'};
  for (const zorv_token* record = first; record != last; ++record) {
    switch (record->kind) {
      case ZORV_OPEN: *out++ = kOpening[record->detail]; break;
      case ZORV_CLOSE:
        out[0] = kClosing[record->detail];
        out[1] = ' ';
        out += 2;
        break;
      case ZORV_PUNCT:
        out[0] = punct_char(*record, text);
        out[1] = ' ';
        out += record->detail == ZORV_JOINT ? 1 : 2;
        break;
      default:
        copy_short_text(std::string_view(text.data() + record->text_offset, record->text_length), out);
        out += record->text_length;
        *out++ = ' ';
        break;
    }
  }
  return out;
}

}  // namespace

std::size_t spell_call_site_runs(zorv_token* records, std::size_t count, std::string& text) {
  const std::vector<std::uint32_t> ends = spellable_tree_ends(records, count, text);
  // The spelled texts go after the records' texts, which stay where the
  // records read them; the buffer is sized once for the longest they can be.
  const std::size_t records_text = text.size();
  text.resize(2 * records_text + 2 * count);
  const std::string_view record_texts(text.data(), records_text);
  char* const start = text.data() + records_text;
  char* out = start;
  // A run of records becomes one record, so the records kept are written
  // at or before the place they are read from.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count;) {
    std::size_t end = i;
    while (end < count && ends[end] != 0) end = ends[end];
    if (end - i < kShortestSpelledRun) {
      for (const std::size_t stop = end > i ? end : i + 1; i < stop; ++i) records[kept++] = records[i];
      continue;
    }
    const std::size_t offset = records_text + static_cast<std::size_t>(out - start);
    out = spell(records + i, records + end, record_texts, out);
    const std::size_t length = records_text + static_cast<std::size_t>(out - start) - offset;
    if (offset + length >= ZORV_CALL_SITE) throw SpelledTextTooLong{};
    zorv_token& run = records[kept++];
    run = zorv_token{};
    run.kind = ZORV_TEXT;
    run.span = ZORV_CALL_SITE;
    run.text_offset = static_cast<std::uint32_t>(offset);
    run.text_length = static_cast<std::uint32_t>(length);
    i = end;
  }
  text.resize(records_text + static_cast<std::size_t>(out - start));
  return kept;
}

}  // namespace zorv
