#include "views/posts/PostsView.h"

#include "components/EmptyStateView.h"
#include "components/LoadingStateView.h"
#include "components/ListColumnDelegate.h"
#include "components/ListColumnModel.h"
#include "platform/Symbols.h"
#include "views/home/HomeSection.h"
#include "views/posts/PostFormView.h"
#include "views/posts/PostListQueries.h"
#include "views/posts/PostRowDetails.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>


PostsView::PostsView(const Website &website, const ViewEnvironment &environment, QWidget *parent)
    : PostsView(website, environment, static_cast<BackendClient *>(nullptr), parent)
{
}

PostsView::PostsView(const Website &website, const ViewEnvironment &environment, BackendClient &client,
                     QWidget *parent)
    : PostsView(website, environment, &client, parent)
{
}

PostsView::PostsView(const Website &website, const ViewEnvironment &environment, BackendClient *client,
                     QWidget *parent)
    : QWidget(parent)
    , m_website(website)
    , m_environment(environment)
    , m_details(new PostRowDetails(website, client, this))
{
    setObjectName(QStringLiteral("postsView"));

    // First column: title with "New Post", search field, and one content area.
    auto *listColumn = new QWidget(this);
    listColumn->setObjectName(QStringLiteral("postsListColumn"));
    auto *title = new QLabel(tr("Posts"), listColumn);
    title->setObjectName(QStringLiteral("listTitle"));
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::Bold);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    auto *newPost = new QToolButton(listColumn);
    newPost->setObjectName(QStringLiteral("newPostButton"));
    newPost->setIcon(Symbols::icon(QStringLiteral("plus")));
    newPost->setToolTip(tr("New Post"));
    newPost->setAccessibleName(tr("New Post"));
    newPost->setAutoRaise(true);
    connect(newPost, &QToolButton::clicked, this, [this] { setSelection(PostSelection::create()); });
    auto *header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(newPost);

    m_searchField = new QLineEdit(listColumn);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(tr("Search posts"));
    m_searchField->setClearButtonEnabled(true);
    connect(m_searchField, &QLineEdit::textChanged, this, &PostsView::setSearchText);

    auto *loading = new LoadingStateView(tr("Loading posts..."), listColumn);
    m_errorView = new EmptyStateView(tr("Error"), QStringLiteral("exclamationmark.triangle"), {}, listColumn);
    m_errorView->setObjectName(QStringLiteral("errorState"));

    m_model = new ListColumnModel({[this] { return int(m_shown.size()); },
                                   [this](int row) { return shownPost(row).id; },
                                   [this](int row) { return shownPost(row).title; }},
                                  this);
    auto *delegate = new ListColumnDelegate(
        [this](QPainter *painter, const QStyleOptionViewItem &option, int row) {
            const Post &post = shownPost(row);
            const bool isSelected = m_selection && m_selection->isEdit() && m_selection->post.id == post.id;
            m_details->paint(painter, option, post, isSelected);
        },
        [this](const QStyleOptionViewItem &option, int row) { return m_details->sizeHint(option, shownPost(row)); },
        this);
    m_listView = new QListView(listColumn);
    m_listView->setObjectName(QStringLiteral("rowList"));
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setModel(m_model);
    m_listView->setItemDelegate(delegate);
    connect(m_listView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_showingSelection)
            return;
        const QModelIndexList chosen = m_listView->selectionModel()->selectedRows();
        userChoseRow(chosen.isEmpty() ? -1 : chosen.first().row());
    });

    m_noResultsView = new EmptyStateView({}, EmptyStateView::searchResultsSymbol(), {}, listColumn);
    m_noResultsView->setObjectName(QStringLiteral("noResultsState"));
    auto *empty = new EmptyStateView(tr("No Posts"), QStringLiteral("doc.text"), tr("No posts yet"), listColumn);
    empty->setObjectName(QStringLiteral("emptyState"));
    QPushButton *create = empty->addAction(tr("Create Post"));
    create->setObjectName(QStringLiteral("emptyCreateButton"));
    connect(create, &QPushButton::clicked, this, [this] { setSelection(PostSelection::create()); });

    m_stack = new QStackedWidget(listColumn);
    m_stack->setObjectName(QStringLiteral("listContent"));
    // Page order follows Content.
    m_stack->addWidget(loading);
    m_stack->addWidget(m_errorView);
    m_stack->addWidget(m_listView);
    m_stack->addWidget(m_noResultsView);
    m_stack->addWidget(empty);

    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->addLayout(header);
    listLayout->addWidget(m_searchField);
    listLayout->addWidget(m_stack, 1);

    // Second column: the form, or what to do when nothing is chosen.
    auto *detailColumn = new QWidget(this);
    detailColumn->setObjectName(QStringLiteral("postsDetailColumn"));
    m_detailLayout = new QVBoxLayout(detailColumn);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("postsSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(listColumn);
    splitter->addWidget(detailColumn);
    // Balanced: both columns grow alike.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // No toolbar item refreshes; the platform's refresh command does.
    auto *refresh = new QAction(tr("Refresh"), this);
    refresh->setObjectName(QStringLiteral("refreshAction"));
    refresh->setShortcuts({QKeySequence::Refresh, QKeySequence(Qt::CTRL | Qt::Key_R)});
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, this, [this] { loadPosts(); });
    addAction(refresh);

    connect(m_details, &PostRowDetails::rowsChanged, this, [this](bool heightsChanged) {
        if (heightsChanged)
            m_listView->doItemsLayout();
        m_listView->viewport()->update();
    });
    connect(m_details, &PostRowDetails::imagesChanged, m_listView->viewport(), qOverload<>(&QWidget::update));
    m_details->followVisibleRows(m_listView, [this](int row) -> const Post & { return shownPost(row); });

    updateContent();
    updateDetail();
}

void PostsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loadStarted) {
        m_loadStarted = true;
        loadPosts();
    }
}

QCoro::Task<> PostsView::loadPosts()
{
    QPointer<PostsView> guard(this);
    m_loadStarted = true;
    const bool fromEmpty = m_posts.isEmpty();
    if (fromEmpty)
        setLoading(true);
    m_errorMessage.reset();
    updateContent();
    const qint64 websiteId = m_website.id;
    try {
        QList<Post> loaded = co_await PostListQueries::posts(m_details->client(), websiteId);
        if (!guard)
            co_return;
        setPosts(loaded);
        co_await m_details->loadFor(std::move(loaded));
        if (!guard)
            co_return;
    } catch (const std::exception &error) {
        if (!guard)
            co_return;
        m_errorMessage = QString::fromUtf8(error.what());
        m_errorView->setContent(tr("Error"), QStringLiteral("exclamationmark.triangle"), *m_errorMessage);
    }
    if (fromEmpty)
        setLoading(false);
    updateContent();
    emit loadFinished();
}

QList<Post> PostsView::filteredPosts() const
{
    QList<Post> shown;
    shown.reserve(m_shown.size());
    for (qsizetype index : m_shown)
        shown.append(m_posts.at(index));
    return shown;
}

PostsView::Content PostsView::content() const
{
    if (m_isLoading)
        return Content::Loading;
    if (m_errorMessage)
        return Content::Error;
    if (m_posts.isEmpty())
        return Content::Empty;
    return m_shown.isEmpty() ? Content::NoResults : Content::Rows;
}

void PostsView::setSelection(std::optional<PostSelection> selection)
{
    if (m_selection == selection)
        return;
    m_selection = std::move(selection);
    showSelectionInList();
    m_listView->viewport()->update();
    updateDetail();
}

void PostsView::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    m_model->beginRowsReset();
    filter();
    m_model->endRowsReset();
    showSelectionInList();
    updateContent();
}

void PostsView::setLoading(bool loading)
{
    m_isLoading = loading;
    updateContent();
}

void PostsView::setPosts(QList<Post> posts)
{
    m_model->beginRowsReset();
    m_posts = std::move(posts);
    filter();
    m_model->endRowsReset();
    showSelectionInList();
    updateContent();
}

void PostsView::filter()
{
    m_shown.clear();
    const QString search = m_searchText.toLower();
    for (qsizetype index = 0; index < m_posts.size(); ++index) {
        if (search.isEmpty() || PostListQueries::matches(m_posts.at(index), search))
            m_shown.append(index);
    }
}

void PostsView::updateContent()
{
    const Content shown = content();
    if (shown == Content::NoResults)
        m_noResultsView->showSearchResults(m_searchText);
    m_stack->setCurrentIndex(int(shown));
}

void PostsView::showSelectionInList()
{
    int row = -1;
    if (m_selection && m_selection->isEdit()) {
        for (qsizetype index = 0; index < m_shown.size(); ++index) {
            if (shownPost(int(index)).id == m_selection->post.id) {
                row = int(index);
                break;
            }
        }
    }
    QItemSelectionModel *selection = m_listView->selectionModel();
    m_showingSelection = true;
    if (row < 0)
        selection->clear();
    else
        selection->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    m_showingSelection = false;
}

void PostsView::userChoseRow(int row)
{
    // Clearing the list's selection leaves the form as it is.
    if (row < 0 || row >= m_shown.size()) {
        showSelectionInList();
        return;
    }
    setSelection(PostSelection::edit(shownPost(row)));
}

void PostsView::updateDetail()
{
    QString key = QStringLiteral("none");
    if (m_selection)
        key = m_selection->isEdit() ? QStringLiteral("edit:%1").arg(m_selection->post.id) : QStringLiteral("create");
    if (m_detail && key == m_detailKey)
        return;
    m_detailKey = key;
    if (m_detail) {
        // A callback of the old form may still be on the stack.
        m_detail->hide();
        m_detailLayout->removeWidget(m_detail);
        m_detail->deleteLater();
    }
    m_detail = buildDetail();
    m_detailLayout->addWidget(m_detail);
}

QWidget *PostsView::buildDetail()
{
    QWidget *host = m_detailLayout->parentWidget();
    if (!m_selection) {
        auto *empty = new EmptyStateView(tr("No Post Selected"), QStringLiteral("doc.text"),
                                         tr("Select a post from the list or create a new one"), host);
        empty->setObjectName(QStringLiteral("detailEmptyState"));
        return empty;
    }
    QPointer<PostsView> guard(this);
    FormCallbacks callbacks;
    callbacks.onSave = [guard] {
        if (!guard)
            return;
        guard->setSelection(std::nullopt);
        QTimer::singleShot(0, guard, [guard] { guard->loadPosts(); });
    };
    callbacks.onCancel = [guard] {
        if (!guard)
            return;
        guard->setSelection(std::nullopt);
        // The form just released its lock: show that a moment later.
        guard->m_details->reloadLocksSoon([guard] {
            QList<qint64> ids;
            if (guard) {
                for (const Post &post : guard->m_posts)
                    ids.append(post.id);
            }
            return ids;
        });
    };
    const std::optional<Post> post =
        m_selection->isEdit() ? std::optional<Post>(m_selection->post) : std::nullopt;
    return new PostFormView(m_website, post, callbacks, m_environment, host);
}
