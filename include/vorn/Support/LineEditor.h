//===- LineEditor.h - Interactive line editing for the prompt ---*- C++ -*-===//
//
// The prompt edits its input through this class and nothing else, so the
// editing library behind it (libedit) stays private to the support library.
// The operations follow the line editor the prompt was first written
// against: a prompt with colours, a history that can be loaded and saved,
// word completion through a callback, and keys bound to named actions.
//
// When input or output is not a terminal there is nothing to edit: input()
// then reads plain lines without showing a prompt, so piped commands run
// without echoes or escape sequences in the output.
//
// Settings the library cannot honour are still accepted and remembered:
//  - hints: libedit shows none; setMaxHintRows only records the value and
//    the hint_previous / hint_next actions do nothing;
//  - yank_cycle: libedit keeps one cut buffer, not a ring; the action does
//    nothing;
//  - setNoColor: there is no colouring of the input; the setting removes
//    the escape sequences from the prompt instead.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_LINEEDITOR_H
#define VORN_SUPPORT_LINEEDITOR_H

#include "vorn/Compiler.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class VORN_API LineEditor {
public:
  /// Called on Tab with the text before the cursor and the length in bytes
  /// of the word being completed (the text after the last word-break
  /// character), which the callback may change. Each result replaces that
  /// many bytes before the cursor.
  using CompletionCallback = std::function<std::vector<std::string>(
      const std::string &lineBeforeCursor, int &contextLength)>;

  /// An editor on standard input, output and error.
  LineEditor();
  /// An editor on the given streams; it edits only when \p in and \p out
  /// are terminals. The streams stay the caller's.
  LineEditor(FILE *in, FILE *out, FILE *err);
  ~LineEditor();
  LineEditor(const LineEditor &) = delete;
  LineEditor &operator=(const LineEditor &) = delete;

  /// True when lines are edited on a terminal.
  bool isInteractive() const;

  /// Reads one line, showing \p prompt (which may hold ANSI colour
  /// sequences). The result has no line end and stays valid until the next
  /// call. Null at the end of input (Ctrl+D on an empty line); a line
  /// abandoned with the abort_line action gives the empty string.
  const char *input(const std::string &prompt);

  /// Appends the lines of \p path to the history (one entry a line; empty
  /// lines and replxx time-stamp lines are skipped). False when the file
  /// cannot be read; an empty path cannot.
  bool historyLoad(const std::string &path);
  /// Writes the history to \p path, one entry a line, mode 0600 for a new
  /// file. An entry that holds line feeds comes back as several entries.
  bool historySave(const std::string &path) const;
  /// Appends \p line unless it is empty; the oldest entries go when the
  /// history is full.
  void historyAdd(const std::string &line);
  /// The entries, oldest first.
  const std::vector<std::string> &history() const;

  /// At most \p size entries are kept (negative counts as 0).
  void setMaxHistorySize(int size);
  /// Accepted and remembered; libedit shows no hints.
  void setMaxHintRows(int rows);
  int getMaxHintRows() const;
  /// None (an empty function) makes Tab insert a tab character.
  void setCompletionCallback(CompletionCallback callback);
  /// The characters that end the word being completed.
  void setWordBreakCharacters(const char *chars);
  /// More candidates than this are listed only after asking; 0 never asks.
  void setCompletionCountCutoff(int count);
  /// On: the candidates are listed on a second Tab. Off: on the first.
  void setDoubleTabCompletion(bool on);
  /// Off: Tab on an empty line inserts a tab character.
  void setCompleteOnEmpty(bool on);
  /// On: an ambiguous completion rings the bell.
  void setBeepOnAmbiguousCompletion(bool on);
  void setNoColor(bool on);
  /// Follows terminal size changes while a line is read (and restores the
  /// terminal when a signal arrives then).
  void installWindowChangeHandler();

  /// Binds \p key to \p action. Keys: a single printable character,
  /// "Backspace", "Delete", "Insert", "Left", "Right", "Up", "Down",
  /// "PageUp", "PageDown", "Home", "End", "Tab", "Enter", "Ctrl+<letter>",
  /// "Ctrl+Left", "Ctrl+Right", "Ctrl+Up", "Ctrl+Down", "Meta+<letter>"
  /// (Alt with the unshifted letter) and "Meta+Backspace". Actions are
  /// named as in replxx: "insert_character", "delete_character_under_cursor",
  /// "delete_character_left_of_cursor", "move_cursor_left",
  /// "move_cursor_right", "move_cursor_to_begining_of_line",
  /// "move_cursor_to_end_of_line", "move_cursor_one_word_left",
  /// "move_cursor_one_word_right", "kill_to_begining_of_word",
  /// "kill_to_end_of_word", "kill_to_begining_of_line",
  /// "kill_to_end_of_line", "kill_to_whitespace_on_left", "yank",
  /// "yank_cycle", "clear_screen", "transpose_characters",
  /// "verbatim_insert", "toggle_overwrite_mode", "uppercase_word",
  /// "lowercase_word", "capitalize_word", "history_previous",
  /// "history_next", "history_first", "history_last",
  /// "history_incremental_search", "history_common_prefix_search",
  /// "hint_previous", "hint_next", "complete_line", "commit_line",
  /// "send_eof", "abort_line", "suspend". False for an unknown key or
  /// action; without a terminal a known pair is accepted and has no effect.
  bool bindKey(const std::string &key, const std::string &action);

  struct Impl;

private:
  std::unique_ptr<Impl> I;
};

} // namespace vorn

#endif
