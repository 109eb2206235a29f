/*
 * Pins fields of the bar and tick records to fixed byte offsets, and checks what a period and its
 * custom minutes give as bar length in seconds and as request code.
 */
#include "chart/bar_records.h"

#include <gtest/gtest.h>

#include "tests/support/field_offsets.h"

namespace {

TEST(BarRecords, FieldsLieWhereFilesAndRepliesPutThem) {
  const FieldCase cases[] = {
      FIELD(ST_KLine, volume, 20),    FIELD(ST_KLine, extra, 24),       FIELD(ST_StkKLine, amount, 20),
      FIELD(ST_StkKLine, volume, 24), FIELD(ST_StkKLine, zero, 28),     FIELD(ST_TickRec, dayVolume, 8),
      FIELD(ST_TickRec, oiChange, 12), FIELD(ST_TickRec, oiChangeHigh, 14), FIELD(ST_TickRec, direction, 15),
      FIELD(ST_TickRec, last, 16),    FIELD(ST_TickRec, ask, 24),
  };
  for (const FieldCase& c : cases) EXPECT_EQ(c.offset, c.expected) << c.name;
}

TEST(PeriodTable, BarLengthsOfTheLiveRule) {
  struct Case {
    int period;
    int customMinutes;
    int32_t seconds;
  };
  // Custom minutes count for the custom minute period, where 7 gives 7 * 60 = 420, and are ignored
  // for the day periods, which answer 0. The numbers outside the periods, -1 and PERIOD_COUNT,
  // answer 0 as well.
  const Case cases[] = {
      {PERIOD_MIN1, 0, 60},          {PERIOD_MIN5, 0, 300},   {PERIOD_MIN120, 0, 7200},
      {PERIOD_CUSTOM_MIN, 7, 420},   {PERIOD_CUSTOM_MIN, 0, 60},  // a custom period read as 0 still has bars
      {PERIOD_DAY, 7, 0},            {PERIOD_CUSTOM_DAY, 7, 0},   {-1, 0, 0},
      {PERIOD_COUNT, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PeriodBarSeconds(c.period, c.customMinutes), c.seconds) << c.period;
  EXPECT_EQ(kPeriods[PERIOD_WEEK].requestCode, PERIOD_REQ_WEEK);
  EXPECT_EQ(kPeriods[PERIOD_CUSTOM_DAY].requestCode, kPeriods[PERIOD_DAY].requestCode);
}

}  // namespace
