// Status display of the main window: the logger's identifier and schedule.
#pragma once

// The identifier line after an identify reply.
void updateId();
// The identify reply named a model: the monitor is laid out for it.
void updateDeviceName();
// The schedule line and the channel list after a status reply.
void updateSchedule();

// Room for the channel list: five catalogue texts, a qualifier and the brackets.
inline constexpr int kChannelListCap = 320;

// The channel list of the logger's status: "(" + "name " per listed channel + ") ".
void buildChannelList(char *buf, int cap);
