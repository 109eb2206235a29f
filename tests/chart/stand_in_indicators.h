// Indicators for the pane tests, standing in for the formula library's: fixed lines, a moving
// average of the closes, a volume pane, a brick pane and a formula indicator, each drawn through
// the pane's routines.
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
    for (size_t i = 0; i < fixed_.size(); ++i) m_lines[i].assign(fixed_[i].begin(), fixed_[i].end());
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

// A volume pane: the bars' volumes as its line, drawn as volume rectangles. Its run-time class
// carries the name of the volume indicator the pane looks for.
class VolumeStandIn : public CTechAnalysisObj {
  DECLARE_DYNAMIC(VolumeStandIn)

 public:
  VolumeStandIn() {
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

// A formula indicator as far as the pane asks it: fixed lines and the answers the test sets.
class FormulaStandIn : public FixedLines {
 public:
  FormulaStandIn(const char* name, std::vector<std::vector<float>> lines, BYTE kind = 0)
      : FixedLines(name, std::move(lines)), kind_(kind) {}
  BOOL IsFormula() const override { return TRUE; }
  BYTE FormulaKind() const override { return kind_; }
  int AxisLabelCount() const override { return axisLabels_; }
  void GetFixedAxis(float* min, float* max) const override {
    *min = axisMin_;
    *max = axisMax_;
  }
  int GetDecimals(int) const override { return decimals_; }
  int Leg() const override { return leg_; }
  BOOL LegDim() const override { return legDim_; }
  BYTE SpecialMode() const override { return mode_; }
  bool GetOverlayValues(double* out, int bar) const override {
    if (bar < 0 || bar >= m_nBarCount || m_nLineCount < 2) return false;
    out[0] = m_lines[0][bar];
    out[1] = m_lines[1][bar];
    return true;
  }
  void LoadPaneSettings(CTechGraph* pane) override { settingsFrom_ = pane; }
  int BindFormer() override { return ++binds_; }
  void ApplySavedParams(const ST_ChartIndEntry& entry) override {
    if (entry.paramCount == m_nParamCount) std::copy_n(entry.params, m_nParamCount, m_fParams);
  }
  void SaveParams(ST_ChartIndEntry* entry) const override {
    entry->paramCount = static_cast<uint8_t>(m_nParamCount);
    std::copy_n(m_fParams, m_nParamCount, entry->params);
  }

  BYTE kind_;
  int axisLabels_ = 0;
  float axisMin_ = 0, axisMax_ = 0;
  int decimals_ = 2;
  int leg_ = 0;
  BOOL legDim_ = FALSE;
  BYTE mode_ = 0;
  CTechGraph* settingsFrom_ = nullptr;
  int binds_ = 0;
};
