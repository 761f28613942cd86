#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

class QAbstractItemView;
class QStyleOptionViewItem;

// How far badges have moved between their plain look (0) and their selected
// look (1), keyed by what carries them (a list's rows by id, a badge widget by
// one key). A change of a key's selection moves it over a critically damped
// spring (response 0.5 s, damping fraction 1) from the moment the selection
// changed, also when the key is painted only later; a key seen for the first
// time shows its look at once.
class SelectionSprings : public QObject
{
    Q_OBJECT
public:
    // The spring's path: 0 at the start, 1 once settled.
    static qreal progress(qint64 elapsedMs);
    static constexpr qint64 settlingMs = 750;

    explicit SelectionSprings(QObject *parent = nullptr);

    // The selection changes now: the keys whose selection differs from what
    // they showed move from this moment.
    void selectionMoved();
    // The look of `key`, whose selection is `isSelected`, at this moment.
    qreal amount(qint64 key, bool isSelected);
    // Whether frames are still coming.
    bool isMoving() const { return m_frames.isActive(); }

    // Milliseconds on a steady clock; a test may step time by hand.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The springs of a list's rows, made the first time; what the list's
    // painters read through forRow().
    static SelectionSprings *ofView(QAbstractItemView *view);
    // The look of the row painted with `option`, whose selection is
    // `isSelected`: moving in a list's view, at once anywhere else.
    static qreal forRow(const QStyleOptionViewItem &option, bool isSelected);

signals:
    // While some key moves, once a frame.
    void frame();

private:
    struct Move
    {
        bool target = false;
        qreal from = 0;
        qint64 start = 0;
        qreal at(qint64 now) const;
        bool settledAt(qint64 now) const { return now - start >= settlingMs; }
    };

    qint64 now() const { return m_clock(); }
    void tick();

    Clock m_clock;
    qint64 m_movedAt = 0;
    // When the last move started settles.
    qint64 m_settlesAt = 0;
    QHash<qint64, Move> m_moves;
    QTimer m_frames;
};
