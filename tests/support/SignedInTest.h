#pragma once

#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "support/PostFormFixture.h"

#include "services/UnsavedChangesManager.h"

#include <QObject>

#include <memory>

// A test case run signed in as the administrator of the bakery (website 1)
// through a real AuthManager. Before each test the backend's data go back to
// the seed and the window's guard is cleared; after it, BackendTest checks that
// every fault the test armed was met. A test case with more to set up defines
// its own init() and calls this one first.
class SignedInTest : public BackendTest
{
    Q_OBJECT
protected:
    std::unique_ptr<PostFormFixture> fixture;

protected slots:
    void initTestCase()
    {
        fixture = std::make_unique<PostFormFixture>();
        fixture->signIn(QStringLiteral("admin@example.com"), 1);
    }

    void init()
    {
        BackendTest::init();
        fixture->guard()->reset();
    }

    void cleanupTestCase() { fixture.reset(); }
};
