#pragma once

class QNetworkAccessManager;

// The one QNetworkAccessManager of the process, made on first use, with a
// 200 MB disk cache in the user's cache directory. Lives as long as the
// application object.
QNetworkAccessManager *sharedNetworkAccessManager();
