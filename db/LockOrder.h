#pragma once
// The one lock order of every save that several workstations run at once on the server engine.
//
// A save takes its row locks in this order and never goes back to an earlier level:
//   1. number counters (rows of LbOrder): the document counters the save draws from, then the
//      charge-line counter ("ZJXF") last of all counters;
//   2. client balances and count packages (Emp_jbzl, Emp_JcXm rows of the client);
//   3. items (product rows, by code) and then their stock batches (kcmx), several of them in
//      ascending kcid.
// Pending lines a save writes or deletes are its own rows and wait on nobody. A check and the
// change it guards are one statement or rest on a row locked before the check: a save that
// tests or takes a client's pending lines (checkout, record void, client delete) holds the
// client's row first (lockClient), and every save that writes a pending line for a client (the
// line add, the record, vaccination, stay and grooming saves) holds it against a delete through
// chargeline::lockClientKeyShare, the line counter first.
//
// The embedded engine holds the whole database from the start of every save (platform/db/Locks.h),
// so the row locks below cost nothing there.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lockorder {

// Locks the counter row `key` of LbOrder until the caller's transaction ends, creating it when
// missing. Outside a transaction nothing is locked.
void lockCounter(const QSqlDatabase& con, const QString& key);

// How a save holds a client's row (level 2).
enum class ClientHold {
    // The client must stay while the save runs (a charge line added for it): a delete of the
    // client waits, a balance change does not.
    Existing,
    // The save settles or undoes the client's lines or changes its balance: every other such save
    // of the client waits (checkout, record void, client delete).
    Changing,
};

// Holds the client's Emp_jbzl row until the caller's transaction ends, in the given way; false
// when the client does not exist (then nothing is held).
bool lockClient(const QSqlDatabase& con, const QString& clientId, ClientHold hold);

// Locks these items and their batches in a warehouse (level 3: items by code, then batches in
// ascending kcid), so that a save that takes from several batches and counts the items' uses
// cannot lock them in an order another save crosses.
void lockItemsAndBatches(const QSqlDatabase& con, const QStringList& itemCodes, const QString& storeCode);

} // namespace lockorder
