#pragma once

#include "TestHttp.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The local backend the backend tests run against (started by the ctest
// fixture `devbackend`; its address and keys are in the file named by
// LARKSPINDLE_DEVBACKEND_ENV).
namespace DevBackend {

QString url();         // also puts LARKSPINDLE_BACKEND_URL / LARKSPINDLE_ANON_KEY into the environment for the app code
QString anonKey();
QString serviceKey();  // bypasses row-level security: for setting up and checking data

QString latestCode(const QString &email);  // from the test mailbox; empty when none was sent
// Seed data and files back; mailbox, log, faults and rate limits cleared. A fault an earlier
// test armed that no request met fails the test calling it, naming the test that armed it
// (BackendTest checks at the end of each test; this catches a test case that does not).
void reset();
// A test control the backend refuses fails the test on the spot.
// The next `count` requests matching method and path wait `delayMs`, then fail with `status`;
// status 0 carries them out after the wait; a 2xx status carries out nothing and answers
// that status with no rows, as row security answers a write it refuses. The wait counts
// toward a REST request's time limit (3 s for anon, 8 s signed in): one that waited past
// it is refused with "canceling statement due to statement timeout", not carried out.
void injectFault(const QString &method, const QString &pathPattern, int status, int count = 1, int delayMs = 0);
// The faults not used up yet, as "METHOD pattern": a test built on a fault checks that it was met.
QStringList unusedFaults();
// The faults (and holds) armed since the last call that no request met at all, as
// "METHOD pattern (armed by test [row])"; forgets every fault armed so far. A fault no
// request meets means the test does not test what it says.
QStringList faultsNeverMet();
QJsonArray requestLog();
void clearRequestLog();

// The next `count` requests matching wait in the gateway until releaseHeldRequests()
// (at most 30 s), so a test decides when their answers come; with a `status` they
// then fail with it, as injectFault's do. A REST request held past its time limit is
// refused once let go, as a delayed one is.
void holdRequests(const QString &method, const QString &pathPattern, int count = 1, int status = 0);
int heldRequests();  // how many wait now
// Lets go of every request waiting now, or only of those of `method` (the others wait on).
void releaseHeldRequests(const QString &method = {});

// Beyond the shared interface, for tests of the backend itself and of token handling.
void expireCodes(const QString &email);                 // every outstanding code of the address expires now
void ageSpentRefreshTokens(int seconds);               // spent refresh tokens count as spent that much earlier
void setAccessTokenLifetime(int seconds);              // for sessions issued from now on (reset restores 3600)
QByteArray signToken(const QJsonObject &claims);        // a token signed with the backend's secret
QJsonObject signIn(const QString &email);               // requests and verifies a code; the session object

// A request with the anon key as apikey and `token` (the anon key when empty) as bearer.
TestHttp::Reply request(const QByteArray &method, const QString &pathAndQuery, const QString &token = {},
                        const QByteArray &body = {}, const TestHttp::Headers &extraHeaders = {});

} // namespace DevBackend
