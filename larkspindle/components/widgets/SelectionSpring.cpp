/*
 * Computes each key's look from the clock instead of storing steps. selectionMoved() stamps the
 * moment of change and emits frame(); the repaint calls amount(), where a key whose selection
 * differs from its stored target starts a move dated from that stamp. While a painted key is
 * unsettled the timer runs, and tick() emits frames until the latest move has settled. Without
 * selectionMoved() at a change, the move would be dated from an earlier one.
 */
#include "components/widgets/SelectionSpring.h"

#include "components/list/ListColumnModel.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cmath>
#include <numbers>

qreal SelectionSprings::progress(qint64 elapsedMs)
{
    if (elapsedMs <= 0)
        return 0;
    // The curve only approaches 1; at 750 ms it has reached about 0.999, so the step to 1 does not
    // show.
    if (elapsedMs >= settlingMs)
        return 1;
    // Critically damped: x(t) = 1 - (1 + wt) e^(-wt), w = 2 pi / response.
    constexpr qreal response = 0.5;
    // At 125 ms wt is about 1.57 and the result about 0.47.
    const qreal wt = 2 * std::numbers::pi / response * (qreal(elapsedMs) / 1000);
    return 1 - (1 + wt) * std::exp(-wt);
}

SelectionSprings::SelectionSprings(QObject *parent)
    : QObject(parent)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_clock = [clock] { return clock->elapsed(); };
    // Starts at an instant long settled: keys seen before any change show their look.
    m_movedAt = -settlingMs;
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &SelectionSprings::tick);
}

qreal SelectionSprings::Move::at(qint64 now) const
{
    const qreal to = target ? 1 : 0;
    return from + (to - from) * progress(now - start);
}

void SelectionSprings::selectionMoved()
{
    m_movedAt = now();
    emit frame();
}

qreal SelectionSprings::amount(qint64 key, bool isSelected)
{
    const auto found = m_moves.find(key);
    if (found == m_moves.end()) {
        // Dated far enough back to count as settled, so a key seen first after a change does not
        // move.
        m_moves.insert(key, Move{isSelected, isSelected ? 1.0 : 0.0, m_movedAt - settlingMs});
        return isSelected ? 1 : 0;
    }
    Move &move = *found;
    if (move.target != isSelected) {
        // A move turned round midway goes on from where it stood: deselected at 0.47, it runs from
        // 0.47 down to 0.
        move = Move{isSelected, move.at(m_movedAt), m_movedAt};
        m_settlesAt = std::max(m_settlesAt, m_movedAt + settlingMs);
    }
    const qint64 time = now();
    if (!move.settledAt(time) && !m_frames.isActive())
        m_frames.start();
    return move.at(time);
}

void SelectionSprings::tick()
{
    emit frame();
    // Checked after the frame went out, so the last repaint shows the settled look.
    if (now() >= m_settlesAt)
        m_frames.stop();
}

SelectionSprings *SelectionSprings::ofView(QAbstractItemView *view)
{
    if (auto *springs = view->findChild<SelectionSprings *>(QString(), Qt::FindDirectChildrenOnly))
        return springs;
    auto *springs = new SelectionSprings(view);
    connect(springs, &SelectionSprings::frame, view->viewport(), qOverload<>(&QWidget::update));
    return springs;
}

qreal SelectionSprings::forRow(const QStyleOptionViewItem &option, bool isSelected)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    auto *springs = view ? view->findChild<SelectionSprings *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    const QVariant id = option.index.data(ListColumnModel::IdRole);
    if (!springs || !id.isValid())
        return isSelected ? 1 : 0;
    return springs->amount(id.toLongLong(), isSelected);
}
