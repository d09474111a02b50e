// Status display of the main window (updateId and updateSchedule are in core/Parts.h).
#pragma once

// Room for the channel list: five catalogue texts, a qualifier and the brackets.
inline constexpr int kChannelListCap = 320;

// The channel list of the logger's status: "(" + "name " per listed channel + ") ".
void buildChannelList(char *buf, int cap);
