// The margin-monitoring centre's login by key: the form body the CTP session hands the frame, posted
// from a page of our own that the user's browser opens. The page holds the key, so it is the user's
// alone (0600 in a 0700 folder) and goes after a minute, or when the frame closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The form body the page takes at most; a longer one is refused.
constexpr size_t MARGIN_FORM_MAX_BODY = 4096;
// How long a page stays, and how many may wait at once (the oldest goes first).
constexpr int64_t MARGIN_FORM_SECONDS = 60;
constexpr size_t MARGIN_FORM_MAX_PAGES = 8;

// A page that posts the url-encoded body's fields to the https address as soon as it opens; empty
// for another address, a body over the limit or one that does not decode.
std::string BuildMarginFormPage(const std::string& address, const std::string& body);

class CMarginForms {
 public:
  ~CMarginForms();
  // Writes the page into folder (made 0700) and hands it to the browser; false when nothing opened.
  bool Open(const std::string& folder, const std::string& address, const std::string& body, int64_t now);
  // Removes the pages older than a minute.
  void Expire(int64_t now);
  std::vector<std::string> Pages() const;

 private:
  struct Page {
    std::string path;
    int64_t opened;
  };
  std::vector<Page> pages_;
};
