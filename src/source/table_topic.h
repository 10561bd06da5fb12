#pragma once

#include "help/topic_body.h"
#include "platform/console.h"
#include "source/reader_output.h"
#include "source/reader_state.h"
#include "text/text255.h"
#include "xref/link_marker.h"

namespace wrenbic {

// Takes the last line out of `source` as a table caption when it holds text, without its
// LinkMarks and without their link targets ("error 5" for an unpaired mark). Empty when the
// last line is missing, empty or a single space; `source` is then unchanged.
Text255 TakeCaption(TopicBody& source, Console& console);

// A table marker line: closes the open table, opens the table topic `number` with the line
// before the marker as its caption (or waits for one), and stores the marker line in it. The
// line stands as AddMarkedSpacedLine wants it.
void OpenTable(ReaderOutput& out, ReaderState& state, std::string_view line, const Text255& number);

// Takes a body line as the caption the open table awaits (CaptionPending).
void TakePendingCaption(ReaderOutput& out, ReaderState& state, std::string_view line);

// A body line that is not a marker while a table is open: takes it as the pending caption if
// one is awaited, then stores it in the table topic. `spaced`: the line stands as
// AddMarkedSpacedLine wants it.
inline void AddTableLine(ReaderOutput& out, ReaderState& state, std::string_view line,
                         bool spaced = false) {
  if (state.CaptionPending) [[unlikely]]
    TakePendingCaption(out, state, line);
  if (spaced) {
    AddMarkedSpacedLine(line, *state.TableBody, state.Entry, out.mark());
  } else {
    AddMarkedLine(line, *state.TableBody, state.Entry, out.mark());
  }
}

// Registers the open table topic, its subtitle linking back to the topic that holds it.
void CloseTable(ReaderOutput& out, ReaderState& state);

}  // namespace wrenbic
