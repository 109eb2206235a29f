// Everything of platform/afx in one include, for code written against the MFC basics.
#pragma once

#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "platform/afx/clock.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/afx/ctime.h"
#include "platform/afx/file.h"
#include "platform/afx/geometry.h"
#include "platform/afx/locks.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/afx/random.h"
#include "platform/afx/stdio_file.h"
#include "platform/afx/types.h"
