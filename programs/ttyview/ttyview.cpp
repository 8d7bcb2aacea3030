//===- ttyview.cpp - The terminal of a serial line, for ConsoleUI ---------===//
//
// ConsoleUI starts this program with the serial line on its standard input
// (the bytes the UART transmits) and standard output (bytes for the UART's
// receiver). It shows the line on the terminal it was started from and
// sends the keys typed there, one raw byte each, without echo: a guest
// that wants an echo sends the byte back. Without a terminal the line is
// shown on standard error and nothing is typed.
//
// The terminal's modes are restored when the line ends (end of input),
// on SIGHUP (the console is disposed) and on SIGTERM. ^C stays with the
// simulator, which shares the terminal: this program ignores SIGINT.
//
//===----------------------------------------------------------------------===//

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t StopRequested = 0;

void requestStop(int) { StopRequested = 1; }

/// Writes all of Size bytes; false when the descriptor refuses them.
bool writeAll(int Fd, const char *Data, ssize_t Size) {
  while (Size > 0) {
    ssize_t n = write(Fd, Data, size_t(Size));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    Data += n;
    Size -= n;
  }
  return true;
}

struct Terminal {
  int Fd = -1;
  bool Restore = false;
  struct termios Saved = {};

  void open() {
    Fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0 || tcgetattr(Fd, &Saved) < 0)
      return;
    struct termios keys = Saved;
    // Single keys without echo; signals and output processing unchanged.
    keys.c_lflag &= tcflag_t(~(ICANON | ECHO));
    keys.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR));
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    Restore = tcsetattr(Fd, TCSANOW, &keys) == 0;
  }
  void close() {
    if (Restore)
      tcsetattr(Fd, TCSANOW, &Saved);
    if (Fd >= 0)
      ::close(Fd);
    Fd = -1;
  }
};

void installHandlers() {
  struct sigaction stop = {};
  stop.sa_handler = requestStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGHUP, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, nullptr);
  sigaction(SIGPIPE, &ignore, nullptr);
}

} // namespace

int main() {
  installHandlers();
  Terminal term;
  term.open();
  int display = term.Fd >= 0 ? term.Fd : STDERR_FILENO;
  char buffer[4096];
  struct pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {term.Fd, POLLIN, 0}};
  nfds_t count = term.Fd >= 0 ? 2 : 1;
  while (!StopRequested) {
    if (poll(watched, count, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (watched[0].revents) {
      ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break; // the console closed the line
      writeAll(display, buffer, n);
    }
    if (count == 2 && watched[1].revents) {
      ssize_t n = read(term.Fd, buffer, sizeof buffer);
      if (n > 0 && !writeAll(STDOUT_FILENO, buffer, n))
        break;
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
        count = 1; // the terminal went away: no more keys
    }
  }
  term.close();
  return 0;
}
