/*
 * Defines the one shared multi-contract record, zeroed at program start.
 */
#include "pages/multi_contracts.h"

ST_MultiContracts g_multiContracts = {};
