#include "text_runs.h"

#include <cstdint>
#include <cstring>

#include "syntax/short_text.h"
#include "syntax/token.h"

namespace zorv {
namespace {

// For every record that starts a tree that can be spelled whole, the index
// after that tree; 0 for the others. Read from the last record back, so that
// a joint punct knows about the token after it. Null when there is no
// memory.
//
// A record can be spelled when it takes the call site's span and is no
// copy. An identifier or a literal then can be; a joint punct only before a
// punct that can be, which the text then joins as it joined them (`::`,
// `->`), or as a lifetime's tick before its name, which is no raw
// identifier. `/` never joins `/` or `*`, which would open a comment.
const std::uint32_t* spellable_tree_ends(Arena& arena, const zorv_token* records, std::size_t count, Text text) {
  std::uint32_t* const ends = arena.allocate_array<std::uint32_t>(count);
  // The groups whose close record has been read and whose open record has
  // not, innermost last: the index of the close record, and whether all of
  // the group after the record being read can be spelled (1) or not (0).
  // No group nests deeper than there are records.
  std::uint32_t* const closes = arena.allocate_array<std::uint32_t>(count);
  std::uint8_t* const whole_so_far = arena.allocate_array<std::uint8_t>(count);
  if (ends == nullptr || closes == nullptr || whole_so_far == nullptr) return nullptr;
  const char* const texts = text.data();
  const std::size_t text_size = text.size();
  std::size_t groups = 0;
  bool next_spellable = false;  // whether the next record is a token that can be spelled
  for (std::size_t i = count; i-- > 0;) {
    const zorv_token& record = records[i];
    const bool at_call_site = record.span == ZORV_CALL_SITE && record.kind != ZORV_COPY;
    bool whole = false;
    ends[i] = 0;
    switch (record.kind) {
      case ZORV_CLOSE:
        closes[groups] = static_cast<std::uint32_t>(i);
        whole_so_far[groups] = at_call_site && record.detail != ZORV_NO_DELIMITER;
        ++groups;
        next_spellable = false;
        continue;
      case ZORV_OPEN:
        if (groups == 0) continue;
        --groups;
        whole = whole_so_far[groups] != 0 && at_call_site && record.detail != ZORV_NO_DELIMITER;
        if (whole) ends[i] = closes[groups] + 1;
        next_spellable = false;
        break;
      case ZORV_IDENT:
      case ZORV_LITERAL: whole = at_call_site; break;
      case ZORV_PUNCT:
        whole = at_call_site && (record.detail != ZORV_JOINT || next_spellable);
        if (whole && record.detail == ZORV_JOINT) {
          const zorv_token& next = records[i + 1];
          const char character = texts[record.text_offset];
          const char* const following = texts + next.text_offset;
          if (next.kind == ZORV_PUNCT) {
            whole = !(character == '/' && (*following == '/' || *following == '*'));
          } else {
            const bool raw = next.text_offset + 2 <= text_size && following[0] == 'r' && following[1] == '#';
            whole = next.kind == ZORV_IDENT && character == '\'' && !raw;
          }
        }
        break;
      default: break;
    }
    if (record.kind != ZORV_OPEN) {
      if (whole) ends[i] = static_cast<std::uint32_t>(i + 1);
      next_spellable = whole;
    }
    if (!whole && groups > 0) whole_so_far[groups - 1] = 0;
  }
  return ends;
}

// Writes the text of the records from `first` to `last` at `out`, and
// returns where it ends. Each record takes at most its text and two more
// characters; a space is written after every one, and left to be
// overwritten after a joint punct and an opening delimiter.
char* spell(const zorv_token* first, const zorv_token* last, Text text, char* out) {
  const char* const texts = text.data();
  for (const zorv_token* record = first; record != last; ++record) {
    switch (record->kind) {
      case ZORV_OPEN: *out++ = kDelimiterCharacters[record->detail][0]; break;
      case ZORV_CLOSE:
        out[0] = kDelimiterCharacters[record->detail][1];
        out[1] = ' ';
        out += 2;
        break;
      case ZORV_PUNCT:
        out[0] = texts[record->text_offset];
        out[1] = ' ';
        out += record->detail == ZORV_JOINT ? 1 : 2;
        break;
      default:
        copy_short_text(Text(texts + record->text_offset, record->text_length), out);
        out += record->text_length;
        *out++ = ' ';
        break;
    }
  }
  return out;
}

}  // namespace

std::size_t spell_call_site_runs(Context& context, zorv_token* records, std::size_t count, Text& text) {
  Arena& arena = context.arena();
  const std::uint32_t* const ends = spellable_tree_ends(arena, records, count, text);
  // The spelled texts go after the records' texts, which stay where the
  // records read them; the buffer is sized once for the longest they can be.
  const std::size_t records_text = text.size();
  char* const buffer = arena.allocate_array<char>(2 * records_text + 2 * count);
  if (ends == nullptr || buffer == nullptr) return count;
  std::memcpy(buffer, text.data(), records_text);
  const Text record_texts(buffer, records_text);
  char* const start = buffer + records_text;
  char* out = start;
  // A run of records becomes one record, so the records kept are written
  // at or before the place they are read from.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count;) {
    std::size_t end = i;
    while (end < count && ends[end] != 0) end = ends[end];
    if (end - i < kShortestSpelledRun) {
      const std::size_t stop = end > i ? end : i + 1;
      std::memmove(records + kept, records + i, (stop - i) * sizeof(zorv_token));
      kept += stop - i;
      i = stop;
      continue;
    }
    const std::size_t offset = records_text + static_cast<std::size_t>(out - start);
    out = spell(records + i, records + end, record_texts, out);
    const std::size_t length = records_text + static_cast<std::size_t>(out - start) - offset;
    if (offset + length >= ZORV_CALL_SITE) {
      context.fault("the spelled runs' text is too long for the records' 32-bit offsets");
      return count;
    }
    zorv_token& run = records[kept++];
    run = zorv_token{};
    run.kind = ZORV_TEXT;
    run.span = ZORV_CALL_SITE;
    run.text_offset = static_cast<std::uint32_t>(offset);
    run.text_length = static_cast<std::uint32_t>(length);
    i = end;
  }
  text = Text(buffer, records_text + static_cast<std::size_t>(out - start));
  return kept;
}

}  // namespace zorv
