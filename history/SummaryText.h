#pragma once
// The span summary as the database window and its pictures word it: values
// in display units (as many decimals as the divider has zeros), durations in
// hours and minutes, one line per channel and one for the motor.
#include <array>
#include <string>
#include <vector>

#include "LoadedSpan.h"

namespace relvo7::history {

std::string displayValue(double raw, int32_t divider);
std::string durationText(int64_t seconds); // "12 h 05 min"
// `markers`: the channels with an upper marker set.
std::vector<std::string> summaryNotes(const SpanSummary& summary, const ChannelQuantities& quantities,
                                      const std::array<bool, kChannelCount>& markers);
std::string motorNote(const MotorSummary& motor);

} // namespace relvo7::history
