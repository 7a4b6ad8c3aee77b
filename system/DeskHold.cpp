/*
 * Counts nested holds in one process-wide pair of counters; the shared notice fires only when the
 * desk turns from free to held, or from held back to free.
 */
#include "system/DeskHold.h"

namespace {

int gHolds[2] = {0, 0};

// Slot 0 counts Locked holds and slot 1 counts Restoring holds.
int& holdsOf(DeskHold::Kind kind) { return gHolds[kind == DeskHold::Kind::Locked ? 0 : 1]; }

} // namespace

DeskHold::DeskHold(Kind kind) : m_kind(kind)
{
    const bool was = held();
    ++holdsOf(kind);
    if (!was)
        emit notice()->changed(true);
}

DeskHold::~DeskHold()
{
    --holdsOf(m_kind);
    if (!held())
        emit notice()->changed(false);
}

bool DeskHold::held() { return gHolds[0] > 0 || gHolds[1] > 0; }

bool DeskHold::restoring() { return holdsOf(Kind::Restoring) > 0; }

DeskHoldNotice* DeskHold::notice()
{
    static DeskHoldNotice n;
    return &n;
}
