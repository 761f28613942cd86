/*
 * Holds the table from which the home window builds its columns, one HomeSection per sidebar item.
 * makeSections() fills it on first use, wrapping concrete list and form classes in factories that
 * TypedSection::make() turns into untyped ones; HomeView then looks entries up through section()
 * and calls those factories. The table and the profile sheet factory are process-wide and can be
 * exchanged at run time, so a replacement reaches each window that asks afterwards.
 */
#include "views/home/HomeSections.h"

#include "models/Event.h"
#include "models/Order.h"
#include "models/PodcastEpisode.h"
#include "models/Post.h"
#include "models/Product.h"
#include "models/ProductVariant.h"
#include "models/Tag.h"
#include "models/Testimonial.h"
#include "models/WebsiteUser.h"
#include "components/widgets/DialogSheet.h"
#include "components/widgets/EmptyStateView.h"
#include "services/UnsavedChangesManager.h"
#include "services/AuthManager.h"
#include "views/events/EventFormView.h"
#include "views/events/EventListView.h"
#include "views/media/MediaListView.h"
#include "views/options/OptionFormViews.h"
#include "views/options/OptionListViews.h"
#include "views/orders/OrderDetailView.h"
#include "views/orders/OrderListView.h"
#include "views/podcast/PodcastEpisodeFormView.h"
#include "views/podcast/PodcastEpisodeListView.h"
#include "views/posts/PostFormView.h"
#include "views/posts/PostListView.h"
#include "views/products/ProductFormView.h"
#include "views/products/ProductListView.h"
#include "views/profile/ProfileView.h"
#include "views/tags/TagFormView.h"
#include "views/users/UserFormView.h"
#include "views/users/UserListView.h"
#include "views/tags/TagListView.h"
#include "views/testimonials/TestimonialFormView.h"
#include "views/testimonials/TestimonialListView.h"

#include <QCoreApplication>

#include <map>
#include <utility>

namespace {

// A free function, as there is no QObject here to supply a translation context. The texts given to
// makeSections() are translated once, when the table is first used, so a translator has to be
// installed before that; the texts inside the form factories are translated on each call.
QString tr(const char *text)
{
    return QCoreApplication::translate("HomeSections", text);
}

// A section whose list and form take the website, its state and the window's guard.
// The session's client, which the forms use too; none: the process-wide one.
BackendClient *clientOf(const ViewEnvironment &environment)
{
    return environment.authManager ? &environment.authManager->client() : nullptr;
}

// The window's guard; a window without one gets a list that never waits.
UnsavedChangesManager &guardOf(const ViewEnvironment &environment, QObject *owner)
{
    // Each call without a window guard makes another manager, so two such lists do not share one.
    // The lists take a reference, which is why null cannot simply be passed on.
    return environment.unsavedChangesManager ? *environment.unsavedChangesManager : *new UnsavedChangesManager(owner);
}

// Saves writing both factories for sections whose classes follow the common pattern: List must be
// constructible from website, state, guard, client and parent, and Form from website, optional
// item, callbacks, environment and parent. A class with other constructor arguments needs its own
// lambdas with TypedSection::make(), as posts, orders and users do.
template<class Item, class List, class Form>
HomeSection listAndFormSection(HomeSection section)
{
    return TypedSection<Item>::make(
        std::move(section),
        [](const Website &website, SectionState<Item> &state, const ViewEnvironment &environment,
           QWidget *parent) -> QWidget * {
            return new List(website, state, guardOf(environment, parent), clientOf(environment), parent);
        },
        [](const Website &website, const std::optional<Item> &item, const FormCallbacks &callbacks,
           const ViewEnvironment &environment, QWidget *parent) -> QWidget * {
            return new Form(website, item, callbacks, environment, parent);
        });
}

HomeSection entry(SidebarItem item, const QString &popoutItemType, bool canCreate, EmptyStateText emptyState)
{
    HomeSection section;
    section.item = item;
    section.popoutItemType = popoutItemType;
    // The same type serves both fields, so pop-out windows and main windows build the same key for
    // an item. A section where the two differ has to change formItemType afterwards, as users
    // does.
    section.formItemType = popoutItemType;
    section.canCreate = canCreate;
    section.emptyState = std::move(emptyState);
    return section;
}

// An entry with a create mode. Without canCreate, DetailContent::decide() ignores the creating
// flag and never answers CreateForm.
HomeSection contentEntry(SidebarItem item, const QString &popoutItemType, EmptyStateText emptyState)
{
    return entry(item, popoutItemType, true, std::move(emptyState));
}

std::map<SidebarItem, HomeSection> makeSections()
{
    std::map<SidebarItem, HomeSection> sections;
    // Files a section under its own item, so a second entry for the same item would overwrite the
    // first. Reading section.item beside std::move() is fine: the move is only a cast until the
    // assignment runs, after the key has been looked up.
    const auto add = [&sections](HomeSection section) { sections[section.item] = std::move(section); };

    // TypedSection::make() hands the form factory no item while creating, so for the content
    // sections an empty optional means the create form and a set one the edit form. The list
    // factory gets the state itself, by reference, so the state has to outlive the list.
    add(TypedSection<PodcastEpisode>::make(
        contentEntry(SidebarItem::PodcastEpisodes, QStringLiteral("podcastEpisode"),
                     {tr("No Episode Selected"), QStringLiteral("mic"),
                      tr("Select an episode from the list or create a new one")}),
        [](const Website &website, SectionState<PodcastEpisode> &state, const ViewEnvironment &environment,
           QWidget *parent) -> QWidget * {
            return new PodcastEpisodeListView(website, state, guardOf(environment, parent), clientOf(environment), parent);
        },
        [](const Website &website, const std::optional<PodcastEpisode> &episode, const FormCallbacks &callbacks,
           const ViewEnvironment &environment, QWidget *parent) -> QWidget * {
            return new PodcastEpisodeFormView(website, episode, callbacks, environment, parent);
        }));
    add(TypedSection<Post>::make(
        contentEntry(SidebarItem::Posts, QStringLiteral("post"),
                     {tr("No Post Selected"), QStringLiteral("doc.text"),
                      tr("Select a post from the list or create a new one")}),
        [](const Website &website, SectionState<Post> &state, const ViewEnvironment &environment,
           QWidget *parent) -> QWidget * {
            // This list is passed the client by reference, so a missing client selects the
            // constructor without one. The guard goes in as a plain pointer and may be null, hence
            // no guardOf() here.
            if (BackendClient *client = clientOf(environment))
                return new PostListView(website, state, environment.unsavedChangesManager, *client, parent);
            return new PostListView(website, state, environment.unsavedChangesManager, parent);
        },
        [](const Website &website, const std::optional<Post> &post, const FormCallbacks &callbacks,
           const ViewEnvironment &environment, QWidget *parent) -> QWidget * {
            return new PostFormView(website, post, callbacks, environment, parent);
        }));
    add(TypedSection<Testimonial>::make(
        contentEntry(SidebarItem::Testimonials, QStringLiteral("testimonial"),
                     {tr("No Testimonial Selected"), QStringLiteral("star"),
                      tr("Select a testimonial from the list or create a new one")}),
        [](const Website &website, SectionState<Testimonial> &state, const ViewEnvironment &environment,
           QWidget *parent) -> QWidget * {
            return new TestimonialListView(website, state, guardOf(environment, parent), clientOf(environment), parent);
        },
        [](const Website &website, const std::optional<Testimonial> &testimonial, const FormCallbacks &callbacks,
           const ViewEnvironment &environment, QWidget *parent) -> QWidget * {
            return new TestimonialFormView(website, testimonial, callbacks, environment, parent);
        }));
    // The two equal strings have separate jobs: the first is the item type that goes into the
    // window tracker's keys, the second names the symbol of the empty state.
    add(TypedSection<Tag>::make(
        contentEntry(SidebarItem::Tags, QStringLiteral("tag"),
                     {tr("No Tag Selected"), QStringLiteral("tag"), tr("Select a tag from the list or create a new one")}),
        [](const Website &website, SectionState<Tag> &state, const ViewEnvironment &environment,
           QWidget *parent) -> QWidget * {
            return new TagListView(website, state, guardOf(environment, parent), clientOf(environment), parent);
        },
        [](const Website &website, const std::optional<Tag> &tag, const FormCallbacks &callbacks,
           const ViewEnvironment &environment, QWidget *parent) -> QWidget * {
            return new TagFormView(website, tag, callbacks, environment, parent);
        }));
    // The class names are the only difference between this factory pair and those of the next two
    // sections; the rest of each entry comes from contentEntry().
    add(listAndFormSection<Product, ProductListView, ProductFormView>(contentEntry(
        SidebarItem::Products, QStringLiteral("product"),
        {tr("No Product Selected"), QStringLiteral("bag"), tr("Select a product from the list or create a new one")})));
    add(listAndFormSection<ProductVariant, ProductVariantListView, ProductVariantFormView>(contentEntry(
        SidebarItem::ProductVariants, QStringLiteral("productVariant"),
        {tr("No Variant Selected"), QStringLiteral("square.stack.3d.up"),
         tr("Select a variant from the list or create a new one")})));
    add(listAndFormSection<ShippingOption, ShippingOptionListView, ShippingOptionFormView>(contentEntry(
        SidebarItem::ShippingOptions, QStringLiteral("shippingOption"),
        {tr("No Shipping Option Selected"), QStringLiteral("shippingbox"),
         tr("Select a shipping option from the list or create a new one")})));
    // The empty item type also leaves formItemType empty. DetailContent::decide() then skips both
    // notices, and HomeView registers no form, so several windows can show the same order at once.
    add(TypedSection<Order>::make(
        entry(SidebarItem::Orders, {}, false,
              {tr("No Order Selected"), QStringLiteral("cart"), tr("Select an order from the list to view its details")}),
        [](const Website &website, SectionState<Order> &state, const ViewEnvironment &environment,
           QWidget *parent) -> QWidget * {
            return new OrderListView(website, state, guardOf(environment, parent), clientOf(environment), parent);
        },
        [](const Website &website, const std::optional<Order> &order, const FormCallbacks &,
           const ViewEnvironment &, QWidget *parent) -> QWidget * {
            // Orders are only read: the detail column shows the order, never a form.
            if (!order)
                return new EmptyStateView(tr("No Order Selected"), QStringLiteral("cart"),
                                          tr("Select an order from the list to view its details"), parent);
            return new OrderDetailView(*order, website, nullptr, parent);
        }));
    add(TypedSection<Event>::make(
        contentEntry(SidebarItem::Events, QStringLiteral("event"),
                     {tr("No Event Selected"), QStringLiteral("calendar"),
                      tr("Select an event from the list or create a new one")}),
        [](const Website &website, SectionState<Event> &state, const ViewEnvironment &environment,
           QWidget *parent) -> QWidget * {
            return new EventListView(website, state, guardOf(environment, parent), clientOf(environment), parent);
        },
        [](const Website &website, const std::optional<Event> &event, const FormCallbacks &callbacks,
           const ViewEnvironment &environment, QWidget *parent) -> QWidget * {
            return new EventFormView(website, event, callbacks, environment, parent);
        }));
    // No pop-out window edits a user, but the main windows still give each user one form.
    HomeSection users = entry(SidebarItem::Users, {}, false,
                              {tr("No User Selected"), QStringLiteral("person"),
                               tr("Select a user from the list to edit their profile")});
    // Set after entry(), which copied the empty pop-out type into this field. With user 7 open in
    // another main window, decide() passes over the pop-out check and returns OtherWindowNotice.
    users.formItemType = QStringLiteral("user");
    add(TypedSection<WebsiteUser>::make(
        std::move(users),
        [](const Website &website, SectionState<WebsiteUser> &state, const ViewEnvironment &environment,
           QWidget *parent) -> QWidget * {
            return new UserListView(website, state, guardOf(environment, parent), clientOf(environment), parent);
        },
        [](const Website &website, const std::optional<WebsiteUser> &user, const FormCallbacks &callbacks,
           const ViewEnvironment &environment, QWidget *parent) -> QWidget * {
            // Users are only edited: without a selection there is no form.
            if (!user)
                return new EmptyStateView(tr("No User Selected"), QStringLiteral("person"),
                                          tr("Select a user from the list to edit their profile"), parent);
            // The form is passed a user rather than an optional one, so the check above has to
            // come before this dereference.
            return new UserFormView(website, *user, callbacks, environment, parent);
        }));

    // The media library keeps its own state: no selection here, no detail column.
    HomeSection media = entry(SidebarItem::Media, {}, false, {});
    // Keeps makeForm, which stays empty here, from being called: decide() answers Nothing for such
    // a section and HomeView builds no detail widget.
    media.hasDetailColumn = false;
    // Set directly rather than through TypedSection::make(), so makeState stays empty too.
    // HomeView then creates no state and context.state is null, which this factory must not
    // dereference.
    media.makeList = [](const SectionContext &context, QWidget *parent) -> QWidget * {
        return new MediaListView(context.website, parent);
    };
    add(std::move(media));
    return sections;
}

} // namespace

namespace HomeSections {

// Built on the first call and kept until the program ends. The reference is mutable because
// replace() writes through it.
std::map<SidebarItem, HomeSection> &sections()
{
    static std::map<SidebarItem, HomeSection> all = makeSections();
    return all;
}

const HomeSection &section(SidebarItem item)
{
    // Throws std::out_of_range for an item without an entry. HomeView asks for each item of
    // SidebarItems::all() in its constructor, so a new sidebar item needs an entry in
    // makeSections() as well.
    return sections().at(item);
}

void replace(HomeSection section)
{
    // Overwrites the whole entry, so the argument has to carry the item types, flags and empty
    // state along with the factories. An open HomeView keeps the states it made from the old
    // entry, and the new factories cast those without a check; a replacement with another Item
    // type therefore has to come before the window is made.
    sections()[section.item] = std::move(section);
}

} // namespace HomeSections

namespace {

// Empty until replaceProfileSheet() fills it, and an empty factory stands for the regular
// ProfileView.
HomeSections::ProfileSheetFactory &profileSheetFactory()
{
    static HomeSections::ProfileSheetFactory factory;
    return factory;
}

} // namespace

QDialog *HomeSections::openProfileSheet(const AppUser &user, const Website &website, bool isAdmin,
                                       const ViewEnvironment &environment, QWidget *parent)
{
    // A factory that is set takes precedence. HomeView connects to the returned dialog without
    // testing it, so a replacement factory has to return a dialog and not null.
    if (const ProfileSheetFactory &factory = profileSheetFactory())
        return factory(user, website, isAdmin, environment, parent);
    return ProfileView::present(parent, user, website, isAdmin, environment);
}

void HomeSections::replaceProfileSheet(ProfileSheetFactory factory)
{
    // Passing an empty factory brings the regular sheet back. A sheet already open is not
    // affected, since the factory is consulted only on opening.
    profileSheetFactory() = std::move(factory);
}
