#pragma once
// The modes of the program's periodic timers: off, one shot, or repeating.
enum class TimerMode { Off = 0, Single = 1, Multiple = 2 };
