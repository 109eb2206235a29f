#include "chart/f10_reply.h"

#include <cstring>

#include "core/input_log.h"
#include "core/quote_session.h"

void SaveF10Reply(const uint8_t* packet, size_t length) {
  if (packet == nullptr || length < sizeof(ST_ReqHead)) {
    LogBadInput("company-information reply", "shorter than its head", length);
    return;
  }
  if (ReplyTag(packet) != F10_REQUEST_TAG) LogBadInput("company-information reply", "not an answer to a company request", length);
}

void InstallF10ReplyHandler() { SetF10ReplyHandler(SaveF10Reply); }
