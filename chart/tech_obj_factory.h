// How a chart pane creates the indicators computed in code: formula/ installs their makers at
// start-up, so that chart/ creates them by name and by id without linking formula/.
#pragma once

#include <cstdint>

#include "platform/afx/types.h"

class CTechAnalysisObj;

// Makes a set-up object for a pane whose pane-mode byte is given, with its id already stored.
using TechObjMaker = CTechAnalysisObj* (*)(BYTE paneMode);

struct ST_TechObjMaker {
  const char* name;  // created by this name, letter case included; nullptr: only by id
  int32_t id;        // created by this id; -1: only by name
  TechObjMaker make;
};

// Replaces the table; the rows must outlive every later creation (a static table).
void InstallTechObjMakers(const ST_TechObjMaker* makers, int count);
// Asked when no row of the table answers: the formula store's indicators, whose names and ids are
// known only at run time.
using TechObjNamedMaker = CTechAnalysisObj* (*)(const char* name, int32_t id, BYTE paneMode);
void InstallTechObjFallback(TechObjNamedMaker make);
// A new object, or nullptr when no installed maker answers to the name or id.
CTechAnalysisObj* CreateTechObjByName(const char* name, BYTE paneMode);
CTechAnalysisObj* CreateTechObjById(int32_t id, BYTE paneMode);
