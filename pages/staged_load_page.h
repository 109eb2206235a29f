// CStagedLoadPage: a page whose data arrive in several loads (the K-line charts); after the server
// renewed its data it must load again from the first.
#pragma once

class CStagedLoadPage {
 public:
  virtual ~CStagedLoadPage() = default;
  // Load state 1 (from the beginning) and companion flag 0; the frame then asks RequestData.
  virtual void RestartLoad() = 0;
};
