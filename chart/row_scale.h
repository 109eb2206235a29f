// A value scale's quotient (v - min) times a height over (max - min), with the division done once
// for the many rows a drawing maps.
#pragma once

#include <cmath>
#include <cstdint>

struct RowScale {
  RowScale(double height, float max, float min)
      : height(height), low(min), span(static_cast<double>(max) - min), inverse(1.0 / span) {}

  // height * (v - low) / span, or a value within a millionth of it that lies as it does between
  // the halves (k + 0.5), where the rows' roundings turn: the product with the reciprocal is a few
  // units in the last place off the quotient, so away from a half it rounds alike; near one, and
  // out of range, the quotient is divided as it stands.
  double Quotient(double v) const {
    const double product = height * (v - low);
    const double q = product * inverse;
    if (std::fabs(q) < 1e6) {
      const double fraction = q - static_cast<double>(static_cast<int64_t>(q));
      if (std::fabs(std::fabs(fraction) - 0.5) > 1e-6) return q;
    }
    return product / span;
  }

  double height, low, span, inverse;
};
