//===- LineEditor.cpp - Interactive line editing over libedit -------------===//
//
// libedit does the terminal work: raw mode, redisplay, key maps, the cut
// buffer and the incremental search. What the prompt expects beyond that is
// added as editor functions of our own (EL_ADDFN): completion that replaces
// the word before the cursor with what a callback returns, history movement
// over our own list of entries, a prefix search, and Ctrl+D, Ctrl+C and
// Ctrl+Z as keys rather than terminal signals.
//
// The history is kept twice: our list drives Up, Down, Page Up, Page Down and
// the prefix search, and a libedit History mirrors it for the incremental
// search, which libedit runs itself.
//
// Lengths handed to libedit count characters; the strings we see count
// bytes. Conversions go through mbrtowc, so they are exact in a UTF-8 locale
// and byte for byte in the C locale.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/LineEditor.h"

#include <histedit.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <fcntl.h>
#include <unistd.h>

namespace vorn {

namespace {

using EditorFunction = unsigned char (*)(EditLine *, int);

// What the cursor sees: the whole line and the cursor offset, in bytes.
struct LineState {
  std::string Text;
  size_t Cursor;
};

LineState lineState(EditLine *el) {
  const LineInfo *info = el_line(el);
  return {std::string(info->buffer, info->lastchar),
          size_t(info->cursor - info->buffer)};
}

// The number of characters libedit holds for these bytes.
int charCount(const char *text, size_t length) {
  std::mbstate_t state{};
  int count = 0;
  while (length > 0) {
    size_t used = std::mbrtowc(nullptr, text, length, &state);
    if (used == 0 || used == size_t(-1) || used == size_t(-2)) {
      state = std::mbstate_t{};
      used = 1;
    }
    text += used;
    length -= used;
    ++count;
  }
  return count;
}

// A common prefix of byte strings may end inside a UTF-8 sequence; such a
// tail would be inserted as garbage.
void dropPartialUtf8(std::string &text) {
  if (text.empty())
    return;
  size_t lead = text.size() - 1;
  while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
    --lead;
  unsigned char c = static_cast<unsigned char>(text[lead]);
  size_t expected = c < 0x80    ? 1
                    : c >= 0xF0 ? 4
                    : c >= 0xE0 ? 3
                    : c >= 0xC0 ? 2
                                : 1;
  if (text.size() - lead < expected)
    text.resize(lead);
}

// Replaces the \p bytes bytes before the cursor with \p text.
void replaceBeforeCursor(EditLine *el, size_t bytes, const std::string &text) {
  const LineInfo *info = el_line(el);
  if (bytes > 0)
    el_deletestr(el, charCount(info->cursor - bytes, bytes));
  if (!text.empty())
    el_insertstr(el, text.c_str());
}

// Replaces the whole line and puts the cursor \p cursor bytes into it.
void replaceLine(EditLine *el, const std::string &text, size_t cursor) {
  const LineInfo *info = el_line(el);
  el_cursor(el, charCount(info->cursor, size_t(info->lastchar - info->cursor)));
  info = el_line(el);
  int all = charCount(info->buffer, size_t(info->lastchar - info->buffer));
  if (all > 0)
    el_deletestr(el, all);
  if (!text.empty())
    el_insertstr(el, text.c_str());
  if (cursor < text.size())
    el_cursor(el, -charCount(text.data() + cursor, text.size() - cursor));
}

// libedit counts a prompt's visible width; the bytes between two \1 marks
// are sent as they are and not counted, which keeps colour sequences from
// shifting the cursor.
constexpr char PromptIgnore = '\1';

std::string displayPrompt(const std::string &prompt, bool noColor) {
  std::string shown;
  for (size_t i = 0; i < prompt.size(); ++i) {
    if (prompt[i] != '\033') {
      shown += prompt[i];
      continue;
    }
    size_t end = i + 1;
    if (end < prompt.size() && prompt[end] == '[') {
      ++end;
      while (end < prompt.size() &&
             !(prompt[end] >= 0x40 && prompt[end] <= 0x7E))
        ++end;
    }
    if (end < prompt.size())
      ++end;
    if (!noColor) {
      shown += PromptIgnore;
      shown.append(prompt, i, end - i);
      shown += PromptIgnore;
    }
    i = end - 1;
  }
  return shown;
}

bool startsWith(const std::string &text, const std::string &prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A replxx history file stamps each entry with a line such as
// "### 2024-01-31 12:00:00.000".
bool isTimeStamp(const std::string &line) {
  return line.size() > 4 && line.compare(0, 4, "### ") == 0 &&
         std::isdigit(static_cast<unsigned char>(line[4]));
}

} // namespace

struct LineEditor::Impl {
  FILE *In;
  FILE *Out;
  FILE *Err;
  EditLine *El = nullptr;
  ::History *Hist = nullptr;

  std::vector<std::string> Entries;
  size_t MaxHistory = 1000;
  int MaxHintRows = 4;
  CompletionCallback Completion;
  std::string WordBreak = " \t\n\r\v\f";
  int CompletionCutoff = 100;
  bool DoubleTab = false;
  bool CompleteOnEmpty = true;
  bool BeepOnAmbiguous = false;
  bool NoColor = false;

  std::string Prompt;
  std::string Result;
  bool Aborted = false;

  // History movement within the line being read: Entries.size() stands for
  // the line the user was typing, which Edited keeps while an older entry
  // is shown.
  size_t HistPos = 0;
  std::string Edited;
  // A prefix search goes on while the line is as the last step left it.
  std::string SearchPrefix;
  std::string SearchLine;
  size_t SearchCursor = std::string::npos;
  // A Tab is the second in a row when the line is as the first left it.
  std::string TabLine;
  size_t TabCursor = std::string::npos;

  Impl(FILE *in, FILE *out, FILE *err);
  ~Impl();

  void syncHistory();
  const char *plainInput();
};

namespace {

LineEditor::Impl &implOf(EditLine *el) {
  void *data = nullptr;
  el_get(el, EL_CLIENTDATA, &data);
  return *static_cast<LineEditor::Impl *>(data);
}

char *promptText(EditLine *el) {
  return const_cast<char *>(implOf(el).Prompt.c_str());
}

// Prints the candidates in columns below the line. Returns false when
// nothing was written.
bool listCandidates(EditLine *el, LineEditor::Impl &I,
                    const std::vector<std::string> &candidates) {
  if (I.CompletionCutoff > 0 &&
      candidates.size() > size_t(I.CompletionCutoff)) {
    std::fprintf(I.Out, "\nDisplay all %zu possibilities? (y or n)",
                 candidates.size());
    std::fflush(I.Out);
    char answer = 'n';
    if (el_getc(el, &answer) != 1)
      answer = 'n';
    if (answer != 'y' && answer != 'Y') {
      std::fputc('\n', I.Out);
      std::fflush(I.Out);
      return true;
    }
  }

  int columns = 80;
  if (el_get(el, EL_GETTC, "co", &columns) != 0 || columns <= 0)
    columns = 80;
  size_t width = 0;
  for (const std::string &candidate : candidates)
    width = std::max(width, candidate.size());
  width += 2;
  size_t perRow = std::max<size_t>(1, size_t(columns) / width);

  std::fputc('\n', I.Out);
  for (size_t i = 0; i < candidates.size(); ++i) {
    bool last = (i + 1) % perRow == 0 || i + 1 == candidates.size();
    std::fputs(candidates[i].c_str(), I.Out);
    if (last)
      std::fputc('\n', I.Out);
    else
      std::fprintf(I.Out, "%*s", int(width - candidates[i].size()), "");
  }
  std::fflush(I.Out);
  return true;
}

unsigned char completeLine(EditLine *el, int) {
  try {
    LineEditor::Impl &I = implOf(el);
    LineState state = lineState(el);
    if (!I.Completion || (!I.CompleteOnEmpty && state.Text.empty())) {
      el_insertstr(el, "\t");
      return CC_REFRESH;
    }

    std::string before = state.Text.substr(0, state.Cursor);
    size_t breakAt = before.find_last_of(I.WordBreak);
    int context =
        int(breakAt == std::string::npos ? before.size()
                                         : before.size() - breakAt - 1);
    std::vector<std::string> candidates;
    try {
      candidates = I.Completion(before, context);
    } catch (...) {
      candidates.clear();
    }
    size_t word = size_t(std::clamp(context, 0, int(before.size())));
    bool secondTab = state.Text == I.TabLine && state.Cursor == I.TabCursor;

    unsigned char result = CC_NORM;
    if (candidates.size() == 1) {
      replaceBeforeCursor(el, word, candidates.front());
      result = CC_REFRESH;
    } else if (candidates.size() > 1) {
      std::string common = candidates.front();
      for (const std::string &candidate : candidates) {
        size_t n = 0;
        while (n < common.size() && n < candidate.size() &&
               common[n] == candidate[n])
          ++n;
        common.resize(n);
      }
      dropPartialUtf8(common);
      if (common.size() > word) {
        replaceBeforeCursor(el, word, common);
        result = CC_REFRESH;
      }
      if (I.BeepOnAmbiguous)
        el_beep(el);
      if ((!I.DoubleTab || secondTab) && listCandidates(el, I, candidates))
        result = CC_REDISPLAY;
    }

    LineState now = lineState(el);
    I.TabLine = now.Text;
    I.TabCursor = now.Cursor;
    return result;
  } catch (...) {
    return CC_ERROR;
  }
}

// Leaving the line being typed for an older entry keeps what was typed.
void leaveEditedLine(EditLine *el, LineEditor::Impl &I) {
  if (I.HistPos == I.Entries.size())
    I.Edited = lineState(el).Text;
}

unsigned char showEntry(EditLine *el, LineEditor::Impl &I, size_t pos) {
  I.HistPos = pos;
  const std::string &text = pos == I.Entries.size() ? I.Edited : I.Entries[pos];
  replaceLine(el, text, text.size());
  return CC_REFRESH;
}

unsigned char historyPrevious(EditLine *el, int) {
  try {
    LineEditor::Impl &I = implOf(el);
    if (I.HistPos == 0)
      return CC_NORM;
    leaveEditedLine(el, I);
    return showEntry(el, I, I.HistPos - 1);
  } catch (...) {
    return CC_ERROR;
  }
}

unsigned char historyNext(EditLine *el, int) {
  try {
    LineEditor::Impl &I = implOf(el);
    if (I.HistPos >= I.Entries.size())
      return CC_NORM;
    return showEntry(el, I, I.HistPos + 1);
  } catch (...) {
    return CC_ERROR;
  }
}

unsigned char historyFirst(EditLine *el, int) {
  try {
    LineEditor::Impl &I = implOf(el);
    if (I.Entries.empty() || I.HistPos == 0)
      return CC_NORM;
    leaveEditedLine(el, I);
    return showEntry(el, I, 0);
  } catch (...) {
    return CC_ERROR;
  }
}

unsigned char historyLast(EditLine *el, int) {
  try {
    LineEditor::Impl &I = implOf(el);
    if (I.HistPos >= I.Entries.size())
      return CC_NORM;
    return showEntry(el, I, I.Entries.size());
  } catch (...) {
    return CC_ERROR;
  }
}

// Meta+P looks at older entries, Meta+N (or Ctrl+N) at newer ones, for one
// that starts with the text before the cursor; repeating the key goes on
// with the same prefix.
unsigned char historyPrefixSearch(EditLine *el, int key) {
  try {
    LineEditor::Impl &I = implOf(el);
    LineState state = lineState(el);
    if (state.Text != I.SearchLine || state.Cursor != I.SearchCursor)
      I.SearchPrefix = state.Text.substr(0, state.Cursor);
    bool older = !(key == 'n' || key == 'N' || key == ('N' & 0x1F));

    size_t found = std::string::npos;
    if (older) {
      for (size_t i = I.HistPos; i-- > 0;)
        if (startsWith(I.Entries[i], I.SearchPrefix) &&
            I.Entries[i] != state.Text) {
          found = i;
          break;
        }
    } else {
      for (size_t i = I.HistPos + 1; i < I.Entries.size(); ++i)
        if (startsWith(I.Entries[i], I.SearchPrefix) &&
            I.Entries[i] != state.Text) {
          found = i;
          break;
        }
    }

    unsigned char result = CC_NORM;
    if (found != std::string::npos) {
      leaveEditedLine(el, I);
      I.HistPos = found;
      replaceLine(el, I.Entries[found], I.SearchPrefix.size());
      result = CC_REFRESH;
    }
    LineState now = lineState(el);
    I.SearchLine = now.Text;
    I.SearchCursor = now.Cursor;
    return result;
  } catch (...) {
    return CC_ERROR;
  }
}

// End of input on an empty line; elsewhere the character under the cursor
// goes, as Delete would.
unsigned char sendEof(EditLine *el, int) {
  LineState state = lineState(el);
  if (state.Text.empty())
    return CC_EOF;
  if (state.Cursor < state.Text.size()) {
    el_cursor(el, 1);
    el_deletestr(el, 1);
    return CC_REFRESH;
  }
  return CC_NORM;
}

// The line stays on the screen marked "^C" and is then committed, so that
// libedit moves below it as after Enter; input() drops the text.
unsigned char abortLine(EditLine *el, int) {
  LineEditor::Impl &I = implOf(el);
  I.Aborted = true;
  const LineInfo *info = el_line(el);
  el_cursor(el, charCount(info->cursor, size_t(info->lastchar - info->cursor)));
  el_insertstr(el, "^C");
  el_push(el, "\n");
  return CC_REFRESH;
}

// With terminal signals off, Ctrl+Z reaches us as a key: hand the terminal
// back, stop like a shell job, and take it again when continued.
unsigned char suspend(EditLine *el, int) {
  el_set(el, EL_PREP_TERM, 0);
  ::kill(0, SIGTSTP);
  el_set(el, EL_PREP_TERM, 1);
  return CC_REDISPLAY;
}

unsigned char killToWhitespaceOnLeft(EditLine *el, int) {
  LineState state = lineState(el);
  size_t start = state.Cursor;
  auto blank = [&](size_t i) {
    return std::isspace(static_cast<unsigned char>(state.Text[i])) != 0;
  };
  while (start > 0 && blank(start - 1))
    --start;
  while (start > 0 && !blank(start - 1))
    --start;
  if (start == state.Cursor)
    return CC_NORM;
  el_deletestr(el, charCount(state.Text.data() + start, state.Cursor - start));
  return CC_REFRESH;
}

// Hints and the kill ring do not exist here; their keys do nothing.
unsigned char ignoreKey(EditLine *, int) { return CC_NORM; }

// Wide texts: libedit keeps the pointers of wide ones, while it copies
// narrow ones and never frees the copies.
struct CustomFunction {
  const wchar_t *Name;
  const wchar_t *Help;
  EditorFunction Function;
};

const CustomFunction CustomFunctions[] = {
    {L"vorn-complete-line", L"Complete the word before the cursor",
     completeLine},
    {L"vorn-history-previous", L"Show the previous history entry",
     historyPrevious},
    {L"vorn-history-next", L"Show the next history entry", historyNext},
    {L"vorn-history-first", L"Show the oldest history entry", historyFirst},
    {L"vorn-history-last", L"Return to the line being typed", historyLast},
    {L"vorn-history-prefix-search",
     L"Find an entry that starts with the text before the cursor",
     historyPrefixSearch},
    {L"vorn-send-eof", L"End input on an empty line, else delete", sendEof},
    {L"vorn-abort-line", L"Abandon the line", abortLine},
    {L"vorn-suspend", L"Stop the program as a shell job", suspend},
    {L"vorn-kill-to-whitespace-on-left",
     L"Delete back to the previous white space", killToWhitespaceOnLeft},
    {L"vorn-ignore", L"Do nothing", ignoreKey},
};

struct ActionFunction {
  const char *Action;
  const char *Function;
};

const ActionFunction ActionFunctions[] = {
    {"insert_character", "ed-insert"},
    {"delete_character_under_cursor", "ed-delete-next-char"},
    {"delete_character_left_of_cursor", "ed-delete-prev-char"},
    {"move_cursor_left", "ed-prev-char"},
    {"move_cursor_right", "ed-next-char"},
    {"move_cursor_to_begining_of_line", "ed-move-to-beg"},
    {"move_cursor_to_end_of_line", "ed-move-to-end"},
    {"move_cursor_one_word_left", "ed-prev-word"},
    {"move_cursor_one_word_right", "em-next-word"},
    {"kill_to_begining_of_word", "ed-delete-prev-word"},
    {"kill_to_end_of_word", "em-delete-next-word"},
    {"kill_to_begining_of_line", "vi-kill-line-prev"},
    {"kill_to_end_of_line", "ed-kill-line"},
    {"kill_to_whitespace_on_left", "vorn-kill-to-whitespace-on-left"},
    {"yank", "em-yank"},
    {"yank_cycle", "vorn-ignore"},
    {"clear_screen", "ed-clear-screen"},
    {"transpose_characters", "ed-transpose-chars"},
    {"verbatim_insert", "ed-quoted-insert"},
    {"toggle_overwrite_mode", "em-toggle-overwrite"},
    {"uppercase_word", "em-upper-case"},
    {"lowercase_word", "em-lower-case"},
    {"capitalize_word", "em-capitol-case"},
    {"history_previous", "vorn-history-previous"},
    {"history_next", "vorn-history-next"},
    {"history_first", "vorn-history-first"},
    {"history_last", "vorn-history-last"},
    {"history_incremental_search", "em-inc-search-prev"},
    {"history_common_prefix_search", "vorn-history-prefix-search"},
    {"hint_previous", "vorn-ignore"},
    {"hint_next", "vorn-ignore"},
    {"complete_line", "vorn-complete-line"},
    {"commit_line", "ed-newline"},
    {"send_eof", "vorn-send-eof"},
    {"abort_line", "vorn-abort-line"},
    {"suspend", "vorn-suspend"},
};

const char *functionForAction(const std::string &action) {
  for (const ActionFunction &entry : ActionFunctions)
    if (action == entry.Action)
      return entry.Function;
  return nullptr;
}

// A key in the notation of libedit's "bind": "^X" for control characters,
// "\e" for escape, and a backslash before punctuation so that "-" is not
// read as an option and "^" or "\" not as notation.
std::string bindNotation(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u == 0x7F)
    return "^?";
  if (u < 0x20)
    return std::string("^") + char(u + '@');
  if (std::isalnum(u))
    return std::string(1, c);
  return std::string("\\") + c;
}

std::vector<std::string> keySequences(const std::string &key) {
  struct Named {
    const char *Name;
    std::vector<std::string> Sequences;
  };
  static const Named NamedKeys[] = {
      {"Backspace", {"^?", "^H"}},
      {"Delete", {"\\e[3~"}},
      {"Insert", {"\\e[2~"}},
      {"Left", {"\\e[D", "\\eOD"}},
      {"Right", {"\\e[C", "\\eOC"}},
      {"Up", {"\\e[A", "\\eOA"}},
      {"Down", {"\\e[B", "\\eOB"}},
      {"PageUp", {"\\e[5~"}},
      {"PageDown", {"\\e[6~"}},
      {"Home", {"\\e[H", "\\eOH", "\\e[1~", "\\e[7~"}},
      {"End", {"\\e[F", "\\eOF", "\\e[4~", "\\e[8~"}},
      {"Tab", {"^I"}},
      {"Enter", {"^M", "^J"}},
      {"Ctrl+Left", {"\\e[1;5D", "\\e[5D"}},
      {"Ctrl+Right", {"\\e[1;5C", "\\e[5C"}},
      {"Ctrl+Up", {"\\e[1;5A", "\\e[5A"}},
      {"Ctrl+Down", {"\\e[1;5B", "\\e[5B"}},
      {"Meta+Backspace", {"\\e^?", "\\e^H"}},
  };
  for (const Named &named : NamedKeys)
    if (key == named.Name)
      return named.Sequences;

  if (key.size() == 6 && key.compare(0, 5, "Ctrl+") == 0 &&
      std::isalpha(static_cast<unsigned char>(key[5])))
    return {std::string("^") +
            char(std::toupper(static_cast<unsigned char>(key[5])))};
  if (key.size() == 6 && key.compare(0, 5, "Meta+") == 0 &&
      std::isalnum(static_cast<unsigned char>(key[5])))
    return {std::string("\\e") +
            char(std::tolower(static_cast<unsigned char>(key[5])))};
  if (key.size() == 1 && key[0] >= 0x20 && key[0] < 0x7F)
    return {bindNotation(key[0])};
  return {};
}

void bindSequences(EditLine *el, const std::vector<std::string> &sequences,
                   const char *function) {
  for (const std::string &sequence : sequences)
    el_set(el, EL_BIND, sequence.c_str(), function,
           static_cast<const char *>(nullptr));
}

} // namespace

LineEditor::Impl::Impl(FILE *in, FILE *out, FILE *err)
    : In(in), Out(out), Err(err) {
  Hist = history_init();
  syncHistory();
  if (!in || !out || !::isatty(::fileno(in)) || !::isatty(::fileno(out)))
    return;
  El = el_init("vorn", in, out, err ? err : stderr);
  if (!El)
    return;
  el_set(El, EL_CLIENTDATA, static_cast<void *>(this));
  el_set(El, EL_EDITOR, "emacs");
  el_set(El, EL_PROMPT_ESC, promptText, PromptIgnore);
  el_set(El, EL_HIST, ::history, Hist);
  // Ctrl+C, Ctrl+Z and Ctrl+V must reach the editor as keys, and Ctrl+S must
  // not freeze the output.
  el_set(El, EL_SETTY, "-d", "-isig", "-iexten", "-ixon",
         static_cast<const char *>(nullptr));
  for (const CustomFunction &custom : CustomFunctions)
    el_wset(El, EL_ADDFN, custom.Name, custom.Help, custom.Function);

  // Without these, Tab would do nothing, Ctrl+C nothing at all (the
  // terminal no longer turns it into a signal), and the arrows would walk
  // libedit's copy of the history instead of ours.
  static const struct {
    const char *Key;
    const char *Function;
  } Defaults[] = {
      {"Tab", "vorn-complete-line"},   {"Ctrl+C", "vorn-abort-line"},
      {"Ctrl+D", "vorn-send-eof"},     {"Ctrl+Z", "vorn-suspend"},
      {"Up", "vorn-history-previous"}, {"Down", "vorn-history-next"},
  };
  for (const auto &binding : Defaults)
    bindSequences(El, keySequences(binding.Key), binding.Function);
}

LineEditor::Impl::~Impl() {
  if (El)
    el_end(El);
  if (Hist)
    history_end(Hist);
}

// libedit trims only when an entry is added; rebuilding keeps its copy
// equal to ours after a smaller maximum or a load.
void LineEditor::Impl::syncHistory() {
  if (!Hist)
    return;
  HistEvent event;
  ::history(Hist, &event, H_CLEAR);
  ::history(Hist, &event, H_SETSIZE, int(std::max<size_t>(MaxHistory, 1)));
  for (const std::string &entry : Entries)
    ::history(Hist, &event, H_ENTER, entry.c_str());
}

const char *LineEditor::Impl::plainInput() {
  // Whoever waits for this input sees everything printed before it.
  if (Out)
    std::fflush(Out);
  Result.clear();
  bool any = false;
  for (;;) {
    errno = 0;
    int c = std::getc(In);
    if (c == EOF) {
      if (std::ferror(In) && errno == EINTR) {
        std::clearerr(In);
        continue;
      }
      break;
    }
    any = true;
    if (c == '\n')
      break;
    Result += char(c);
  }
  return any ? Result.c_str() : nullptr;
}

LineEditor::LineEditor() : LineEditor(stdin, stdout, stderr) {}

LineEditor::LineEditor(FILE *in, FILE *out, FILE *err)
    : I(std::make_unique<Impl>(in, out, err)) {}

LineEditor::~LineEditor() = default;

bool LineEditor::isInteractive() const { return I->El != nullptr; }

const char *LineEditor::input(const std::string &prompt) {
  if (!I->El)
    return I->In ? I->plainInput() : nullptr;

  I->Prompt = displayPrompt(prompt, I->NoColor);
  I->Aborted = false;
  I->HistPos = I->Entries.size();
  I->Edited.clear();
  I->SearchCursor = std::string::npos;
  I->TabCursor = std::string::npos;

  int count = 0;
  const char *line;
  do {
    errno = 0;
    line = el_gets(I->El, &count);
  } while (!line && count < 0 && errno == EINTR);

  if (I->Aborted) {
    I->Result.clear();
    return I->Result.c_str();
  }
  if (!line || count <= 0) {
    // Whatever runs next should not start on the prompt's line.
    std::fputc('\n', I->Out);
    std::fflush(I->Out);
    return nullptr;
  }
  I->Result.assign(line, size_t(count));
  while (!I->Result.empty() &&
         (I->Result.back() == '\n' || I->Result.back() == '\r'))
    I->Result.pop_back();
  return I->Result.c_str();
}

bool LineEditor::historyLoad(const std::string &path) {
  if (path.empty())
    return false;
  FILE *file = std::fopen(path.c_str(), "re");
  if (!file)
    return false;
  char *buffer = nullptr;
  size_t capacity = 0;
  ssize_t length;
  // In a stamped file an entry is every line up to the next stamp, so a
  // block typed over several lines comes back whole; a file without stamps
  // has one entry a line.
  bool stamped = false;
  bool entryOpen = false;
  while ((length = ::getline(&buffer, &capacity, file)) >= 0) {
    std::string line(buffer, size_t(length));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    if (isTimeStamp(line)) {
      stamped = true;
      entryOpen = false;
      continue;
    }
    if (stamped && entryOpen) {
      I->Entries.back() += '\n';
      I->Entries.back() += line;
      continue;
    }
    if (line.empty())
      continue;
    I->Entries.push_back(std::move(line));
    entryOpen = stamped;
  }
  std::free(buffer);
  bool ok = !std::ferror(file);
  std::fclose(file);
  if (I->Entries.size() > I->MaxHistory)
    I->Entries.erase(I->Entries.begin(),
                     I->Entries.end() - std::ptrdiff_t(I->MaxHistory));
  I->syncHistory();
  return ok;
}

bool LineEditor::historySave(const std::string &path) const {
  if (path.empty())
    return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  FILE *file = ::fdopen(fd, "w");
  if (!file) {
    ::close(fd);
    return false;
  }
  // Each entry under a stamp line of its own, as replxx writes them; the
  // stamp keeps the lines of one entry together.
  char stamp[64];
  std::time_t now = std::time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local) ||
      std::strftime(stamp, sizeof stamp, "### %Y-%m-%d %H:%M:%S.000", &local) ==
          0)
    std::snprintf(stamp, sizeof stamp, "### 1970-01-01 00:00:00.000");
  for (const std::string &entry : I->Entries) {
    std::fputs(stamp, file);
    std::fputc('\n', file);
    std::fputs(entry.c_str(), file);
    std::fputc('\n', file);
  }
  bool ok = !std::ferror(file);
  return std::fclose(file) == 0 && ok;
}

void LineEditor::historyAdd(const std::string &line) {
  if (line.empty() || I->MaxHistory == 0)
    return;
  I->Entries.push_back(line);
  if (I->Entries.size() > I->MaxHistory)
    I->Entries.erase(I->Entries.begin());
  HistEvent event;
  ::history(I->Hist, &event, H_ENTER, line.c_str());
}

const std::vector<std::string> &LineEditor::history() const {
  return I->Entries;
}

void LineEditor::setMaxHistorySize(int size) {
  I->MaxHistory = size_t(std::max(size, 0));
  if (I->Entries.size() > I->MaxHistory)
    I->Entries.erase(I->Entries.begin(),
                     I->Entries.end() - std::ptrdiff_t(I->MaxHistory));
  I->syncHistory();
}

void LineEditor::setMaxHintRows(int rows) { I->MaxHintRows = rows; }
int LineEditor::getMaxHintRows() const { return I->MaxHintRows; }

void LineEditor::setCompletionCallback(CompletionCallback callback) {
  I->Completion = std::move(callback);
}

void LineEditor::setWordBreakCharacters(const char *chars) {
  I->WordBreak = chars ? chars : "";
}

void LineEditor::setCompletionCountCutoff(int count) {
  I->CompletionCutoff = count;
}

void LineEditor::setDoubleTabCompletion(bool on) { I->DoubleTab = on; }
void LineEditor::setCompleteOnEmpty(bool on) { I->CompleteOnEmpty = on; }
void LineEditor::setBeepOnAmbiguousCompletion(bool on) {
  I->BeepOnAmbiguous = on;
}
void LineEditor::setNoColor(bool on) { I->NoColor = on; }

void LineEditor::installWindowChangeHandler() {
  if (I->El)
    el_set(I->El, EL_SIGNAL, 1);
}

bool LineEditor::bindKey(const std::string &key, const std::string &action) {
  std::vector<std::string> sequences = keySequences(key);
  const char *function = functionForAction(action);
  if (sequences.empty() || !function)
    return false;
  if (I->El)
    bindSequences(I->El, sequences, function);
  return true;
}

} // namespace vorn
