#pragma once

#include "components/editor/RichTextEditor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QString>
#include <QWidget>

// Sends commands to the editor page of the newest rich editor made with this
// controller. Holds the editor weakly: once it is gone, commands do nothing.
// The editor library uses the parts defined here, so they stay inline.
class TipTapEditorController
{
public:
    RichTextEditor *webView() const { return m_widget ? m_webView : nullptr; }
    void setWebView(RichTextEditor *webView)
    {
        m_webView = webView;
        m_widget = webView ? webView->widget() : nullptr;
    }

    // Evaluates a script in the page, in order with the user's input (see
    // RichTextEditor::runCommand()); its result and any error are ignored.
    void runCommand(const QString &script) const;
    void setContent(const QString &markdown) const
    {
        if (RichTextEditor *view = webView())
            view->sendContent(markdown);
    }
    void setLink(const QString &url) const;

    // The text as a JavaScript string literal (JSON).
    static QString scriptString(const QString &text)
    {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        // Strip the brackets of the one-element array, keeping the quoted string.
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    }

private:
    RichTextEditor *m_webView = nullptr;
    QPointer<QWidget> m_widget;
};
