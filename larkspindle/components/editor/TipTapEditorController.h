#pragma once

#include <QPointer>
#include <QString>

class TipTapWebView;

// Sends commands to the editor page of the newest TipTapWebView made with this
// controller. Holds the view weakly: once the view is gone, commands do nothing.
class TipTapEditorController
{
public:
    TipTapWebView *webView() const;
    void setWebView(TipTapWebView *webView);

    // Evaluates a script in the page; its result and any error are ignored.
    void runCommand(const QString &script) const;
    void setContent(const QString &markdown) const;
    void setLink(const QString &url) const;

    // The text as a JavaScript string literal (JSON).
    static QString scriptString(const QString &text);

private:
    QPointer<TipTapWebView> m_webView;
};
