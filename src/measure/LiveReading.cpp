/*
 * Works out the table cells of one real-time reading from the model's column list. Columns whose
 * gate does not hold for the logger's channel mask and selection are skipped. Measured columns
 * come from `current`, which the record's conversion must have filled already, while the climate
 * quantities are computed again from set.climate and written back to `current`.
 */
#include "measure/LiveReading.h"

#include "devices/LiveView.h"
#include "measure/Features.h"

int liveRowValues(RecordSet &set, const int32_t (&raw)[5], double (&current)[6],
                  LiveCell (&cells)[6]) {
    const LiveView &view = liveView(set.logger.DeviceType);
    const int mask = set.logger.ChannelMask;
    const int selection = set.logger.DataSelection;
    const ClimateInputs &in = set.climate;
    WetBulbSearch &search = set.wetBulbSearch;
    WbgtResult bulb;
    // The wet bulb is searched once per reading; the WBGT builds on that search.
    bool wetBulbWanted = false;
    bool wbgtWanted = false;
    for (const LiveColumn &c : view.columns) {
        if (c.column == 0 || !liveGateHolds(c.gate, mask, selection)) continue;
        wetBulbWanted = wetBulbWanted || c.source == LiveColumn::WetBulb;
        wbgtWanted = wbgtWanted || c.source == LiveColumn::Wbgt;
    }
    int count = 0;
    bool wetBulbDone = false;
    for (const LiveColumn &c : view.columns) {
        // A zero column ends the list.
        if (c.column == 0) break;
        if (!liveGateHolds(c.gate, mask, selection)) continue;
        double value = 0.0;
        switch (c.source) {
            case LiveColumn::Value:
                value = current[c.series - 1];
                break;
            case LiveColumn::DewPoint:
                value = dewPoint(in);
                break;
            case LiveColumn::WetBulb:
            case LiveColumn::Wbgt:
                // Both columns read the one `bulb`: the search resumes where it last ended, so
                // running it again for the second column would move its start.
                if (!wetBulbDone) {
                    if (wbgtWanted)
                        bulb = wbgt(in, search);  // searches the wet bulb first
                    else if (wetBulbWanted)
                        bulb.wetBulb = wetBulb(in, search);
                    wetBulbDone = true;
                }
                value = c.source == LiveColumn::WetBulb ? bulb.wetBulb : bulb.wbgt;
                break;
            case LiveColumn::HeatIndex:
                value = heatIndex(in);
                break;
            case LiveColumn::MassConcentration: {
                // A raw[0] of 250 gives t = 25.00001; with current[2] = 10 the value is 13.40625 *
                // 273 / 298.00001, about 12.28.
                const double t = raw[0] / 10.0 + 0.00001;
                value = current[2] * 1.340625 * 273.0 / (t + 273.0);
                break;
            }
        }
        if (c.source != LiveColumn::Value && c.source != LiveColumn::MassConcentration)
            current[c.series - 1] = value;
        cells[count++] = {c.column, value};
    }
    return count;
}
