#pragma once

#include "support/DevBackend.h"
#include "support/FaultProxy.h"

#include <QObject>
#include <QTest>

// A test case against the local backend. Before each test the backend's data
// go back to the seed; after it, a fault or hold the test armed (at the backend
// or through a FaultProxy) that no request met fails the test: what it checked
// did not happen the way it says. A test case with more to do defines its own
// init() or cleanup() and calls these.
class BackendTest : public QObject
{
    Q_OBJECT
protected slots:
    void init() { DevBackend::reset(); }

    void cleanup()
    {
        const QStringList unmet = DevBackend::faultsNeverMet() + FaultProxy::faultsNeverMet();
        QVERIFY2(unmet.isEmpty(), qPrintable(QStringLiteral("armed but never met: ") + unmet.join(QStringLiteral(", "))));
    }
};
