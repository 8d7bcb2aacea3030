//===- ReplxxLineReader.cpp - The prompt's line reader over libedit -------===//
//
// An adapter over libedit (through LineEditor) in the place of replxx, whose
// interface the prompt was written against. The reader collects lines until they form a complete command, so that a
// block opened with "{" on one line can be closed on a later one. What joins
// two lines depends on where the first one stopped: the command language
// separates statements by line breaks, so inside a block, inside a string
// and after a continuing backslash the lines are joined by a line feed (run
// together, the statements of a block would become one command, and "\"
// before the next line's first character an escape); inside parentheses or
// brackets, where a line break would end the statement in the middle of an
// expression, by a blank.
//
// The history is loaded once here and never written back.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/HistoryPath.h"
#include "vorn/Support/CommandLine/Lexer.h"
#include "vorn/Support/CommandLine/LineReader.h"
#include "vorn/Support/CommandLine/Parser.h"
#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/CommandLine/Token.h"

#include <cctype>
#include <utility>

namespace vorn {
namespace cl {

// What joins the next line to \p text: a blank when the innermost bracket
// still open is a parenthesis or a square bracket, else a line feed.
static char lineSeparatorAfter(const std::string &text) {
  Lexer lexer(text.data(), text.data() + text.size(), SourceLoc(1, 1));
  std::string open;
  // Every token but the last consumes a character, so this bounds the scan.
  for (size_t i = 0; i <= text.size(); ++i) {
    Token token = lexer.lex();
    if (token.Kind == Token::Eof)
      break;
    switch (unsigned(token.Kind)) {
    case '(':
    case '[':
    case '{':
      open += char(token.Kind);
      break;
    case ')':
    case ']':
    case '}': {
      char opener = token.Kind == ')' ? '(' : token.Kind == ']' ? '[' : '{';
      if (!open.empty() && open.back() == opener)
        open.pop_back();
      break;
    }
    default:
      break;
    }
  }
  if (lexer.InputContinues || open.empty() || open.back() == '{')
    return '\n';
  return ' ';
}

static std::string trimmed(const std::string &text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
    ++first;
  while (last > first &&
         std::isspace(static_cast<unsigned char>(text[last - 1])))
    --last;
  return text.substr(first, last - first);
}

ReplxxLineReader::ReplxxLineReader(const std::string &name)
    : ReplxxLineReader(name, std::make_unique<LineEditor>()) {}

ReplxxLineReader::ReplxxLineReader(const std::string &name,
                                   std::unique_ptr<LineEditor> editor)
    : Editor(std::move(editor)), QuietParser(std::make_unique<Parser>(true)) {
  // --no-color takes the colour out of the prompt as out of all output.
  bool colour = !static_cast<bool &>(NoColor);
  const std::string green = colour ? "\033[1;32m" : "";
  const std::string reset = colour ? "\033[0m" : "";
  Prompt = green + name + reset + "> ";
  ContinuationPrompt = green + "..." + reset + "> ";
  CurrentPrompt = Prompt;
  if (!Editor)
    Editor = std::make_unique<LineEditor>();
  setUpEditor();
}

ReplxxLineReader::~ReplxxLineReader() = default;

void ReplxxLineReader::setUpEditor() {
  LineEditor &editor = *Editor;
  editor.installWindowChangeHandler();
  editor.historyLoad(getReplxxHistoryFilePath());
  editor.setMaxHistorySize(256);
  editor.setMaxHintRows(3);
  // "-" and "_" are parts of command and option names.
  editor.setWordBreakCharacters(
      " \t\v\f\a\b\r\n~!#$%^&*()=+[{]}|;:',<.>/?@`\\\"");
  editor.setCompletionCountCutoff(128);
  editor.setDoubleTabCompletion(false);
  editor.setCompleteOnEmpty(true);
  editor.setBeepOnAmbiguousCompletion(false);
  editor.setNoColor(false);

  static const struct {
    const char *Key;
    const char *Action;
  } Bindings[] = {
      {"Backspace", "delete_character_left_of_cursor"},
      {"Delete", "delete_character_under_cursor"},
      {"Left", "move_cursor_left"},
      {"Right", "move_cursor_right"},
      {"Up", "history_previous"},
      {"Down", "history_next"},
      {"PageUp", "history_first"},
      {"PageDown", "history_last"},
      {"Home", "move_cursor_to_begining_of_line"},
      {"End", "move_cursor_to_end_of_line"},
      {"Tab", "complete_line"},
      {"Ctrl+Left", "move_cursor_one_word_left"},
      {"Ctrl+Right", "move_cursor_one_word_right"},
      {"Ctrl+Up", "hint_previous"},
      {"Ctrl+Down", "hint_next"},
      {"Enter", "commit_line"},
      {"Ctrl+R", "history_incremental_search"},
      {"Ctrl+W", "kill_to_begining_of_word"},
      {"Ctrl+U", "kill_to_begining_of_line"},
      {"Ctrl+K", "kill_to_end_of_line"},
      {"Ctrl+Y", "yank"},
      {"Ctrl+L", "clear_screen"},
      {"Ctrl+D", "send_eof"},
      {"Ctrl+C", "abort_line"},
      {"Ctrl+T", "transpose_characters"},
      {"Ctrl+V", "verbatim_insert"},
      {"Ctrl+Z", "suspend"},
      {"Meta+Backspace", "kill_to_whitespace_on_left"},
      {"Meta+P", "history_common_prefix_search"},
      {"Meta+N", "history_common_prefix_search"},
      {"Meta+D", "kill_to_end_of_word"},
      {"Meta+Y", "yank_cycle"},
      {"Meta+U", "uppercase_word"},
      {"Meta+L", "lowercase_word"},
      {"Meta+C", "capitalize_word"},
      {"a", "insert_character"},
      {"Insert", "toggle_overwrite_mode"},
  };
  for (const auto &binding : Bindings)
    editor.bindKey(binding.Key, binding.Action);
}

// One command is parsed and thrown away: a missing ")" or "}" marks the
// parse incomplete, and the lexer tells about an open quote or a backslash
// that continues past the end.
bool ReplxxLineReader::inputContinues(const std::string &text) {
  Parser &parser = *QuietParser;
  parser.Lex.Start = parser.Lex.Cur = text.data();
  parser.Lex.End = text.data() + text.size();
  parser.Lex.Loc = SourceLoc(Line, 1);
  parser.Lex.InputContinues = false;
  parser.Incomplete = false;
  if (parser.ErrorText)
    parser.ErrorText->text.clear();
  parser.Lex.consumeToken();
  parser.parseCommand(false);
  bool unfinished = parser.Incomplete || parser.Lex.InputContinues;
  if (parser.ErrorText)
    parser.ErrorText->text.clear();
  return unfinished;
}

void ReplxxLineReader::setCompletionCallback(
    LineEditor::CompletionCallback callback) {
  Editor->setCompletionCallback(std::move(callback));
}

std::string ReplxxLineReader::readLineString() {
  std::string text;
  for (;;) {
    const char *line = Editor->input(CurrentPrompt);
    if (!line) {
      Ended = true;
      CurrentPrompt = Prompt;
      return std::string();
    }
    ++Line;
    if (!*line) {
      CurrentPrompt = Prompt;
      return std::string();
    }
    if (!text.empty())
      text += lineSeparatorAfter(text);
    text += line;
    if (inputContinues(text)) {
      CurrentPrompt = ContinuationPrompt;
      continue;
    }
    CurrentPrompt = Prompt;
    std::string command = trimmed(text);
    Editor->historyAdd(command);
    return command;
  }
}

} // namespace cl
} // namespace vorn
