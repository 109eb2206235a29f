// The ways the simulated quote server spoils a chart reply on purpose.
#pragma once

// Each applies to the next chart reply only.
enum class SimChartFault {
  kNone,
  kCut,            // the packet ends inside its bars
  kCountTooHigh,   // the count promises more bars than the packet carries
  kDisorder,       // the bars come newest first
};
