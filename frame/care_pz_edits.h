// What the followed-varieties dialog hands the frame when it closes with OK: per slot the contract
// picked and the short name typed.
#pragma once

#include "core/push_subscription.h"

struct ST_CarePzEdit {
  ST_ContractKey key;
  char name[CARE_PZ_NAME_LEN + 1];
};

class CCarePzEditSource {
 public:
  virtual ~CCarePzEditSource() = default;
  virtual ST_CarePzEdit GetCarePzEdit(int slot) const = 0;
};
