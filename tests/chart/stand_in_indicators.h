// Indicators for the pane tests, standing in for the formula library's: fixed lines, a moving
// average of the closes, a volume pane and a brick pane, each drawn through the pane's routines.
#pragma once

#include <algorithm>
#include <vector>

#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "core/sys_control.h"

// Lines given by the test; Compute leaves them alone.
class FixedLines : public CTechAnalysisObj {
 public:
  FixedLines(const char* name, std::vector<std::vector<float>> lines, uint32_t flags = 18) {
    Setup(name, 0, static_cast<int>(lines.size()), 0);
    m_dwTypeFlags = flags;
    fixed_ = std::move(lines);
    Resize(fixed_.empty() ? 0 : static_cast<int>(fixed_[0].size()));
    for (size_t i = 0; i < fixed_.size(); ++i) m_lines[i] = fixed_[i];
  }
  void Resize(int n) override {
    CTechAnalysisObj::Resize(n);
    for (size_t i = 0; i < fixed_.size() && i < m_lines.size(); ++i) {
      for (int b = 0; b < n && b < static_cast<int>(fixed_[i].size()); ++b) m_lines[i][b] = fixed_[i][b];
    }
  }
  void Draw(CDC* pDC, const RECT& rect, CTechGraph* pane, int first, int count) override {
    if (count <= 0 || first < 0 || first + count > m_nBarCount) return;
    for (int i = 0; i < m_nLineCount; ++i) {
      pane->DrawLineAuto(pDC, &rect, this, 1, m_colors[i], m_lines[i].data() + first, count);
    }
  }
  std::vector<std::vector<float>> fixed_;
};

// The average of the closes over n bars, in the contract's price units; computes only from the
// first changed bar.
class CloseAverage : public CTechAnalysisObj {
 public:
  explicit CloseAverage(const char* name = "MA", int n = 5) : n_(n) {
    Setup(name, 1, 1, 0);
    m_params[0] = n;
    m_dwTypeFlags = 18;
    m_byOverlay = 1;
    SetLineNames("MA5");
  }
  void Compute(const ST_KLine* bars, int from, int to) override {
    if (bars == nullptr || to > m_nBarCount) return;
    for (int i = std::max(from, 0); i < to; ++i) {
      if (i + 1 < n_) {
        m_lines[0][i] = TA_NO_VALUE;
        continue;
      }
      double sum = 0;
      for (int k = i + 1 - n_; k <= i; ++k) sum += bars[k].close;
      m_lines[0][i] = static_cast<float>(sum / n_);
    }
  }
  void Draw(CDC* pDC, const RECT& rect, CTechGraph* pane, int first, int count) override {
    if (count <= 0 || first < 0 || first + count > m_nBarCount) return;
    pane->DrawLineAuto(pDC, &rect, this, 1, m_colors[0], m_lines[0].data() + first, count);
  }
  int n_;
};

// A volume pane: the bars' volumes as its line, drawn as volume rectangles.
class CTechAnalysisVolume : public CTechAnalysisObj {
  DECLARE_DYNAMIC(CTechAnalysisVolume)

 public:
  CTechAnalysisVolume() {
    Setup("VOL", 0, 1, 0);
    m_dwTypeFlags = 18;
    SetLineNames("VOL");
  }
  void Compute(const ST_KLine* bars, int from, int to) override {
    if (bars == nullptr || to > m_nBarCount) return;
    for (int i = std::max(from, 0); i < to; ++i) m_lines[0][i] = static_cast<float>(bars[i].volume);
  }
  void ComputeRange(CTechGraph* pane, int from, int to, BOOL reset) override {
    CTechAnalysisObj::ComputeRange(pane, from, to, reset);
    if (m_fMin > 0 && m_fMin != FLT_MAX) m_fMin = 0;
  }
  void Draw(CDC* pDC, const RECT& rect, CTechGraph* pane, int first, int count) override {
    pane->DrawVolumeBars(pDC, &rect, first, count, FALSE);
  }
};

// Bricks of the closes: up when the close rose, with a turn at the previous close on a reversal.
class BrickPane : public CTechAnalysisObj {
 public:
  BrickPane() {
    Setup("TOW", 0, 1, 0);
    m_dwTypeFlags = 26;
    m_byOverlay = 3;
  }
  void Resize(int n) override {
    CTechAnalysisObj::Resize(n);
    bricks_.resize(std::max(n, 0));
  }
  void Compute(const ST_KLine* bars, int from, int to) override {
    if (bars == nullptr || to > m_nBarCount) return;
    for (int i = std::max(from, 1); i < to; ++i) {
      const int32_t a = bars[i - 1].close, b = bars[i].close;
      const bool up = b >= a;
      const bool before = i > 1 && bars[i - 1].close >= bars[i - 2].close;
      ST_TowBrick& t = bricks_[i];
      t.top = std::max(a, b);
      t.bottom = std::min(a, b);
      t.flags = up ? TOW_RISING : 0;
      t.reference = (t.top + t.bottom) / 2;
      if (i > 1 && up != before) t.flags |= TOW_REF_PRICE;
      m_lines[0][i] = static_cast<float>(b);
    }
  }
  void Draw(CDC* pDC, const RECT& rect, CTechGraph* pane, int first, int count) override {
    pane->DrawTowBricks(pDC, &rect, first, count, bricks_.data());
  }
  std::vector<ST_TowBrick> bricks_;
};
