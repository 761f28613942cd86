#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryFile>

// Redirects standard output (the file descriptor itself, so printf and
// std::cout are caught too) into a temporary file while it lives. What was
// caught is written on to the real standard output when it ends, so the
// test log stays complete.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    QByteArray text() const;
    // The caught lines that start with the prefix, in order, without line ends.
    QStringList lines(const QString &prefix = {}) const;

private:
    QTemporaryFile m_file;
    int m_savedStdout = -1;
};
