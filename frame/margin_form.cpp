/*
 * Turns a url-encoded login body into a self-submitting HTML page, writes it under a random name
 * in a private folder and lets the shell open it. The body is decoded field by field and escaped
 * again for HTML, so a broken escape stops the work before the disk is touched. The written paths
 * are kept oldest first, and removal by age, by count or by the destructor takes them from the
 * front. Callers must pass times from one clock that does not run backwards.
 */
#include "frame/margin_form.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "core/common_utils.h"
#include "platform/afx/atomic_file.h"
#include "platform/ui/shell.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// application/x-www-form-urlencoded -> the text; false for a broken escape.
bool FormDecode(const std::string& in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '+') {
      out += ' ';
    } else if (in[i] == '%') {
      // Both digits must be present: "%41" at i = 0 passes because 2 < 3, while "%4" is refused.
      if (i + 2 >= in.size()) return false;
      const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += in[i];
    }
  }
  return true;
}

// Keeps a decoded value inside its quoted attribute. Working byte by byte does not break GBK text,
// since the second byte of a GBK pair is 0x40 or higher and the five characters replaced here lie
// below that.
std::string HtmlEscape(const std::string& in) {
  std::string out;
  for (char c : in) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string BuildMarginFormPage(const std::string& address, const std::string& body) {
  if (address.compare(0, 8, "https://") != 0 || address.size() <= 8 || body.empty() || body.size() > MARGIN_FORM_MAX_BODY)
    return std::string();
  std::string fields;
  for (size_t at = 0; at <= body.size();) {
    size_t end = body.find('&', at);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(at, end - at);
    at = end + 1;
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    std::string name, value;
    // A pair without '=' becomes a field with an empty value, but an empty name refuses the whole
    // body rather than dropping one field.
    if (!FormDecode(pair.substr(0, eq), name) || name.empty() ||
        !FormDecode(eq == std::string::npos ? std::string() : pair.substr(eq + 1), value))
      return std::string();
    fields += "<input type=\"hidden\" name=\"" + HtmlEscape(name) + "\" value=\"" + HtmlEscape(value) + "\">\n";
  }
  if (fields.empty()) return std::string();
  return "<!DOCTYPE html>\n<html><head><meta charset=\"GBK\"><title>保证金监管中心</title></head>\n"
         "<body onload=\"document.forms[0].submit()\">\n<form method=\"post\" accept-charset=\"GBK\" action=\"" +
         HtmlEscape(address) + "\">\n" + fields + "<noscript><input type=\"submit\" value=\"登录\"></noscript>\n</form>\n</body></html>\n";
}

CMarginForms::~CMarginForms() { Expire(INT64_MAX); }

bool CMarginForms::Open(const std::string& folder, const std::string& address, const std::string& body, int64_t now) {
  const std::string page = BuildMarginFormPage(address, body);
  if (page.empty()) {
    WriteLog("margin-monitoring form refused: not an https address, or a body too long or broken");
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // An error from create_directories needs no check of its own, because chmod fails on a folder
  // that is not there.
  if (::chmod(folder.c_str(), 0700) != 0) return false;
  uint8_t random[8];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
  char name[40];
  std::snprintf(name, sizeof name, "cfmmc-%02x%02x%02x%02x%02x%02x%02x%02x.html", random[0], random[1], random[2],
                random[3], random[4], random[5], random[6], random[7]);
  const std::string path = folder + "/" + name;
  if (!WriteSecretFileAtomic(path, page.data(), page.size())) return false;
  // Making room before the push keeps the list at its limit; a failed removal is ignored and the
  // entry goes anyway.
  if (pages_.size() == MARGIN_FORM_MAX_PAGES) {
    std::filesystem::remove(pages_.front().path, ec);
    pages_.erase(pages_.begin());
  }
  // Recorded before the shell is called, so the file is still removed later when no browser opens.
  // ShellExecute reports success with a value above 32.
  pages_.push_back({path, now});
  return ShellExecute(0, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32;
}

void CMarginForms::Expire(int64_t now) {
  std::error_code ec;
  // The front is the oldest, so the loop can stop at the first page still in time: one opened at
  // 100 stays at 159 and goes at 160. INT64_MAX takes them all whatever their time.
  while (!pages_.empty() && (now == INT64_MAX || now - pages_.front().opened >= MARGIN_FORM_SECONDS)) {
    std::filesystem::remove(pages_.front().path, ec);
    pages_.erase(pages_.begin());
  }
}

std::vector<std::string> CMarginForms::Pages() const {
  std::vector<std::string> out;
  for (const Page& p : pages_) out.push_back(p.path);
  return out;
}
