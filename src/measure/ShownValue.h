// A value as it is shown: the record set keeps what the conversion gives (with the small
// offset the conversion adds for printing), but wherever a value is compared, summed, stored
// or handed on it is taken at the decimals its series is printed with, so that a reading
// shown as 25.0 is 25.0 for a limit too, on a download and on its saved file alike.
#pragma once

// `value` printed with `decimals` digits after the point ("%.*f") and read back; a gap (the
// no-value code, a non-number) and a negative `decimals` give the value unchanged.
double shownValue(double value, int decimals);

// The digits after the point of the n-th (0-based) "%…f" conversion of a printf format; -1
// when the format has no such conversion.
int formatDecimals(const char *format, int n);
