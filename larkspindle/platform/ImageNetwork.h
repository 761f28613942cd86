#pragma once

class QNetworkAccessManager;

// The one QNetworkAccessManager that loads images and other public files,
// with the on-disk URL cache of the process.
QNetworkAccessManager *imageNetworkAccessManager();
