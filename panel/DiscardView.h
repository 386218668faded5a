#pragma once
// A view for runs without a window (relvo7ctl, the demo-day generator): the
// display changes are taken and dropped, so the model's queue of alarm-row
// operations does not grow while the engine polls for hours.
#include "PanelView.h"

namespace relvo7::panel {

class DiscardView final : public PanelView {
public:
    void setText(int, const std::string&) override {}
    void setPos(int, int) override {}
    void setRange(int, int, int) override {}
    void setMarkers(int, int, int) override {}
    void setState(int, int) override {}
    void setVisible(int, bool) override {}
    void setEnabled(int, bool) override {}
    void setGraphLevel(int, uint32_t) override {}
    void setGraphRunning(int, bool) override {}
    void resetGraphLevel(int) override {}
    void insertAlarmRow(int, const AlarmRow&) override {}
    void deleteAlarmRows(int, int) override {}
    void deleteAllAlarmRows(int) override {}
    void setFocus(int) override {}
};

} // namespace relvo7::panel
