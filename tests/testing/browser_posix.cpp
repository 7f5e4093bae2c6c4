#include "testing/browser.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The output and exit code of a shell command line.
std::string output(const std::string& command, int* code) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "popen failed";
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  int status = pclose(pipe);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

}  // namespace

std::string screenshot(const std::string& htmlPath, const std::string& pngPath, const std::string& profileDir,
                       int height) {
  std::string command = "/usr/bin/chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
                        "--disable-background-networking --disable-component-update --disable-sync "
                        "--user-data-dir=" + quoted(profileDir) + " --window-size=1200," + std::to_string(height) +
                        " --screenshot=" + quoted(pngPath) + " " + quoted("file://" + htmlPath);
  int code = 0;
  return output(command, &code);
}

std::vector<std::string> stripRuns(const std::string& pngPath, int strip, const std::vector<std::string>& colours) {
  std::string command = std::string("/usr/bin/python3 ") + QUARNEL_SOURCE_DIR + "/tests/reports/map_colours.py " +
                        quoted(pngPath) + " --strip " + std::to_string(strip);
  for (const std::string& c : colours) command += " " + quoted(c);
  int code = 0;
  std::string out = output(command, &code);
  if (code != 0) return {"error: " + out};
  std::vector<std::string> runs;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) runs.push_back(line);
  return runs;
}
