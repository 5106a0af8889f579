// The demo workspace's inbox: what four small businesses hear on Instagram in two weeks.
#include "server/inbox.h"

#include "data/models.h"
#include "server/store.h"
#include "server/tables.h"

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// Fills the demo inbox from a table written in code: accounts hold threads, and threads hold
// messages aged in minutes before a given moment. Seeding walks that table from the outside in,
// matching each entry to a stored Instagram account, saving the account's inbox state, then
// storing each thread followed by its messages. A thread has to be stored before its messages
// because they are attached by the id that storing returns. Ages become absolute times only at
// that point, so the demo looks equally recent whenever it is seeded. The constants here count
// minutes, the unit of those ages.
constexpr int hour = 60;
// 1440 minutes. Ages are written as sums and differences of these two, so a reply at 4 * day - 2 *
// hour is 5640 minutes old, two hours after a message at 4 * day.
constexpr int day = 24 * hour;

// One message of a thread. It names no author, since the side that wrote it is enough for seeding
// to pick the account's handle or the thread's author.
struct DemoMessage
{
    // True for a reply sent by the business, false for what the other person wrote.
    bool fromUs;
    // Points at a UTF-16 literal, which lives as long as the program, so copying the struct is
    // cheap and needs no ownership. The text must end in a null character because it is converted
    // without a length.
    const char16_t *text;
    // Age in minutes before the seeding time, so a larger number means an older message. A reply
    // therefore needs a smaller number than the message it answers.
    int minutesAgo;
};

// One comment or conversation with the state it should show in the inbox. The entries are filled
// by position, so reordering these fields means reordering every row of the table; the three
// strings and the two flags could otherwise swap places without a compile error.
struct DemoThread
{
    // "comment" or "dm". Seeding compares it with "comment" to decide whether to look up a post
    // for the thread.
    const char16_t *kind;
    // Stored as written here; seeding does not run the text through labelFor. A changed message
    // text therefore needs its label checked by hand.
    const char16_t *label;
    // The person who started the thread, also used as the author of each message that is not from
    // the business.
    const char16_t *author;
    // Chosen separately from the messages: some handled threads have no reply, and some threads
    // with a reply are still open.
    bool handled;
    // Independent of the handled flag, so a hidden thread can still be open, as one of the spam
    // comments in the second inbox is.
    bool hidden;
    // Oldest first and not empty: seeding takes the first entry's age as the start of the whole
    // thread.
    QList<DemoMessage> messages;
};

// The demo inbox of one account, with the connection state to show for it and its threads.
struct DemoInbox
{
    const char16_t *handle; // the client's Instagram account
    // Written to the account during seeding. It does not affect the threads, so the account that
    // needs permission gets its full set as well.
    const char16_t *inboxStatus;
    // The explanation that goes with the status, saved on the account next to it.
    const char16_t *inboxDetail;
    QList<DemoThread> threads;
};

// Builds the whole table anew on each call and returns it by value, so a caller should keep the
// result rather than call again inside a loop. The lists belong to the result, while the texts
// point at literals.
QList<DemoInbox> demoInboxes()
{
    // The order of threads within an inbox is not by age, but it matters for comments: their
    // position among the account's comments decides which post each one is attached to.
    return {
        {u"bloombakery",
         u"ok",
         u"",
         {
             {u"comment", u"question", u"sasha.eats", false, false, {{false, u"Are the cardamom buns vegan? 🤞", 12}}},
             {u"comment", u"praise", u"mrs_penhallow", false, false,
              {{false, u"Best buns in London, no contest. My Saturday ritual ❤️", 3 * hour}}},
             {u"comment", u"complaint", u"tom_k_walks", false, false,
              {{false, u"Queued 20 minutes this morning and they'd sold out by 9. Maybe bake a few more?", 5 * hour}}},
             {u"dm", u"lead", u"thegreenoffice_ldn", false, false,
              {{false,
                u"Hi! We're looking for a weekly pastry order for our office, about 30 people. Do you deliver, "
                u"and could you send prices?",
                day + 2 * hour},
               {true, u"Hello! Yes, we deliver within 3 miles on weekday mornings. I'll send our office menu over now.",
                day + hour},
               {false, u"Perfect, thank you. Tuesdays and Fridays would be ideal.", 20 * hour}}},
             {u"comment", u"spam", u"growth.boost.pro", true, true,
              {{false, u"Want 10k real followers? Check the link in our bio 🚀", 2 * day}}},
             {u"dm", u"question", u"ella.rosewood", false, false,
              {{false, u"Do you take orders for birthday cakes? I need one for the 14th.", 2 * day + 4 * hour}}},
             {u"comment", u"none", u"jamie_bakes_too", false, false, {{false, u"@lucy_h we need to go here", 3 * day}}},
             {u"dm", u"complaint", u"r.hollis", true, false,
              {{false, u"The sourdough I picked up yesterday was still raw in the middle. Not what I expect for £6.",
                4 * day},
               {true,
                u"I'm so sorry, Rachel. Bring the receipt and we'll replace it, or we can refund you, whichever you "
                u"prefer.",
                4 * day - 2 * hour}}},
             {u"comment", u"praise", u"londonfoodlens", true, false, {{false, u"That rhubarb tart 😍", 5 * day}}},
             {u"dm", u"lead", u"hitchin_weddings", false, false,
              {{false,
                u"Hello, I plan weddings in Hertfordshire. Would you be interested in a partnership for dessert "
                u"tables next season?",
                9 * day}}},
             {u"comment", u"question", u"priya.m", false, false,
              {{false, u"What time do you open on bank holidays?", day + 6 * hour}}},
             {u"dm", u"spam", u"crypto_mentor_jay", false, false,
              {{false, u"Hey dear, I can help you earn $2,000 a week trading. DM me to start 💰", 8 * day}}},
             {u"comment", u"complaint", u"dan_the_cyclist", false, false,
              {{false, u"Ordered online for pickup and it wasn't ready. Third time now.", day + 3 * hour}}},
             {u"comment", u"praise", u"nana_bakes_uk", true, false,
              {{false, u"Ana's croissants are a work of art. Give her a raise!", 12 * day},
               {true, u"We tell her every day 🥐", 12 * day - 5 * hour}}},
             {u"dm", u"none", u"oliverbrandt", false, false,
              {{false, u"Sent you a photo of the queue this morning, haha", 6 * day}}},
         }},
        {u"harborfit",
         u"ok",
         u"",
         {
             {u"comment", u"question", u"coach.mariel", false, false,
              {{false, u"Is the 6:30 spin class OK for total beginners?", 40}}},
             {u"dm", u"lead", u"brooklyn_techco", false, false,
              {{false,
                u"Hi there, we're looking at corporate memberships for about 25 people. Can you send pricing?",
                2 * hour}}},
             {u"comment", u"complaint", u"jlee.runs", false, false,
              {{false, u"The showers in the men's locker room have been cold all week. Please fix this.", 6 * hour}}},
             {u"comment", u"praise", u"dev_runs_nyc", true, false,
              {{false, u"Couldn't have done the half without the Tuesday crew. Thank you coaches! 🏃", day},
               {true, u"So proud of you, Dev! See you Tuesday 💪", day - 3 * hour}}},
             {u"comment", u"spam", u"fitpromo_deals", false, true,
              {{false, u"🔥 Promo code FIT90 for 90% off supplements, link in bio 🔥", day + 5 * hour}}},
             {u"dm", u"question", u"maya.ortiz", false, false,
              {{false, u"Can I freeze my membership for a month while I travel?", 2 * day + 2 * hour},
               {true, u"Yes! Reply with your member number and I'll set it up for you.", 2 * day + hour},
               {false, u"It's 48213, thanks!", 2 * day}}},
             {u"comment", u"none", u"sam_and_the_gym", false, false,
              {{false, u"@nina_lifts this is the class I told you about", 3 * day}}},
             {u"dm", u"complaint", u"k.fernandez", false, false,
              {{false, u"I was charged twice this month. Who can I talk to about a refund?", 3 * day + 4 * hour}}},
             {u"comment", u"question", u"alex.p.moves", true, false,
              {{false, u"Is there parking nearby?", 4 * day},
               {true, u"Yes, the garage on Water St gives members a discount.", 4 * day - hour}}},
             {u"comment", u"praise", u"gina_strong", false, false,
              {{false, u"Best gym community in the city, hands down.", 5 * day}}},
             {u"dm", u"lead", u"corporate.wellness.ny", false, false,
              {{false,
                u"We organise wellness days for law firms. Would you be open to running a mobility workshop for "
                u"us?",
                10 * day}}},
             {u"comment", u"complaint", u"tired_commuter", true, false,
              {{false, u"Holiday hours posted way too late, I showed up to a locked door.", 8 * day}}},
             {u"dm", u"spam", u"insta.verify.team", false, false,
              {{false, u"Your account will be suspended. Verify now at insta-verify-help.co", 6 * day}}},
             {u"comment", u"question", u"b.okafor", false, false,
              {{false, u"Any classes for seniors? Asking for my dad.", day + 6 * hour}}},
             {u"comment", u"praise", u"liftwithlena", false, false,
              {{false, u"Mobility Monday is my favourite 10 minutes of the week", 2 * day + 5 * hour}}},
         }},
        {u"kumoramen",
         u"ok",
         u"",
         {
             {u"comment", u"question", u"tokyo.noodle.map", false, false,
              {{false, u"Is the yuzu shio on tonight as well?", 25}}},
             {u"comment", u"praise", u"hana_eats_tokyo", false, false,
              {{false, u"The 18-hour broth is no joke. Best bowl I've had in Shibuya 🍜", 3 * hour}}},
             {u"dm", u"lead", u"shibuya.events", false, false,
              {{false,
                u"Hello! We host a tech meetup of about 30 people. Could we book the whole restaurant on a "
                u"Thursday night?",
                5 * hour}}},
             {u"comment", u"complaint", u"mkt_traveller", false, false,
              {{false, u"Waited 40 minutes for a table even with a reservation. Disappointed.", day + 2 * hour}}},
             {u"comment", u"spam", u"followers_4u_now", true, true,
              {{false, u"Buy real followers cheap, click the link in our bio", day + 8 * hour}}},
             {u"dm", u"question", u"lucas.in.japan", true, false,
              {{false, u"Do you have a vegetarian ramen?", 2 * day},
               {true, u"We do! Our miso vegetable ramen uses a kombu and shiitake broth.", 2 * day - 3 * hour}}},
             {u"comment", u"none", u"ken_and_yui", false, false, {{false, u"@yui.t next Friday?", 3 * day}}},
             {u"comment", u"praise", u"ramen_diaries", true, false,
              {{false, u"Five years already! Congratulations, Kumo team.", 4 * day}}},
             {u"dm", u"complaint", u"s.whitfield", false, false,
              {{false,
                u"I left my umbrella on Friday, a dark blue one. Nobody picked up when I called, which was "
                u"frustrating.",
                9 * day}}},
             {u"comment", u"question", u"chef.aiko", false, false,
              {{false, u"Is the tsukemen very spicy, or can you make it milder?", 5 * day}}},
             {u"dm", u"spam", u"brand.ambassador.hq", false, false,
              {{false, u"Congratulations! You've been selected as a brand ambassador. Pay the $49 fee to claim.",
                3 * day + 5 * hour}}},
             {u"comment", u"lead", u"gourmet.tours.tokyo", false, false,
              {{false,
                u"We run food tours for small groups. Would you be open to a tasting stop? Happy to talk prices.",
                6 * day}}},
             {u"comment", u"praise", u"noodle.nerd", true, false, {{false, u"That chashu though.", 13 * day}}},
             {u"dm", u"question", u"emily.r.travels", true, false,
              {{false, u"Hi, do you accept credit cards?", 8 * day},
               {true, u"Yes, all major cards and IC cards too.", 8 * day - hour}}},
             {u"comment", u"complaint", u"quiet_diner", false, false,
              {{false, u"Music was so loud we couldn't talk. Food was great though.", 2 * day + 3 * hour}}},
         }},
        {u"alpineoutfitters",
         u"needs_permission",
         u"Instagram needs permission to read and answer messages. Reconnect and allow access to messages.",
         {
             {u"comment", u"question", u"trailrunner.zh", false, false,
              {{false, u"Does the ultralight tent hold up in strong wind? Planning the Alpstein next month.", 50}}},
             {u"comment", u"praise", u"bergliebe", false, false,
              {{false, u"Your repair café saved my favourite jacket. Thank you!", 4 * hour}}},
             {u"dm", u"lead", u"scouts.stgallen", false, false,
              {{false, u"Hello, our scout group needs 12 sleeping bags. Do you offer a group discount?",
                day + hour}}},
             {u"comment", u"complaint", u"m.keller.outdoor", false, false,
              {{false, u"Ordered boots two weeks ago and still no shipping update. Not great.", day + 4 * hour}}},
             {u"comment", u"spam", u"cheap.gear.outlet", true, true,
              {{false, u"90% off all brands!! Click the link in our bio before it's gone", 2 * day}}},
             {u"dm", u"question", u"lena.climbs", false, false,
              {{false, u"Do you rent avalanche transceivers for the weekend?", 2 * day + 6 * hour}}},
             {u"comment", u"none", u"jonas_h", false, false, {{false, u"@mia.berg for our trip?", 3 * day}}},
             {u"comment", u"question", u"hike.with.yann", true, false,
              {{false, u"Is the Seealpsee trail OK for kids in October?", 4 * day},
               {true, u"Yes, with good shoes and an early start. The last part is steep, so take it slow.",
                4 * day - 2 * hour}}},
             {u"dm", u"complaint", u"p.brunner", true, false,
              {{false, u"The stove I bought last month stopped working on day two of my trip.", 5 * day},
               {true, u"I'm sorry to hear that, Peter. Bring it in with the receipt and we'll swap it straight away.",
                5 * day - hour}}},
             {u"comment", u"praise", u"alpine_anna", false, false,
              {{false, u"Safety first in every post. Love that you keep repeating it.", 6 * day}}},
             {u"dm", u"lead", u"glacier.guides", false, false,
              {{false, u"We're a guiding company in Pontresina. Interested in a collaboration for our winter courses?",
                11 * day}}},
             {u"comment", u"praise", u"socks.for.life", true, false,
              {{false, u"Can confirm, those merino socks are indestructible.", 9 * day}}},
             {u"dm", u"spam", u"crypto.alpine.fund", false, false,
              {{false, u"Invest in our crypto fund, guaranteed 20% monthly returns.", 10 * day}}},
             {u"comment", u"question", u"wanderlust.lu", false, false,
              {{false, u"Do you ship to Luxembourg?", day + 7 * hour}}},
             {u"comment", u"complaint", u"rainy.day.rita", false, false,
              {{false, u"The shop closed 30 minutes early on Saturday. I came all the way from Winterthur.",
                3 * day + 2 * hour}}},
         }},
    };
}

} // namespace

// Takes the current time in milliseconds as a parameter instead of reading a clock, so all ages
// are measured from the same instant. It opens no transaction of its own, which leaves account
// changes and threads to be committed or rolled back together by the caller.
void seedInboxDemo(Store &store, Tables &tables, qint64 now)
{
    // Read once before the loop. The changes saved below are not reflected in this list, which is
    // fine as long as each handle appears in only one demo inbox.
    const QList<Account> accounts = tables.accounts();
    const QList<DemoInbox> inboxes = demoInboxes();
    for (const DemoInbox &inbox : inboxes) {
        // The platform is checked too, because the same handle can exist on another platform. The
        // handle must match exactly, including case, and the first match wins.
        const auto account = std::find_if(accounts.begin(), accounts.end(), [&](const Account &a) {
            return a.platform == u"instagram"_s && a.handle == QString::fromUtf16(inbox.handle);
        });
        // An inbox whose account is not in the workspace is skipped with its threads, and the
        // remaining ones are still seeded. The check must come before the iterator is
        // dereferenced.
        if (account == accounts.end())
            continue;
        // A copy, since the list is const. It starts from the stored account, so the fields not
        // set here are saved back with the values they were loaded with.
        Account a = *account;
        a.inboxStatus = QString::fromUtf16(inbox.inboxStatus);
        a.inboxDetail = QString::fromUtf16(inbox.inboxDetail);
        tables.saveAccount(a, now);

        // Counts comment threads within this account only, so each account starts again at its
        // post number 0.
        int comments = 0;
        for (const DemoThread &d : inbox.threads) {
            // Start of the thread in milliseconds, taken from its oldest message: 12 minutes ago
            // gives now - 720000. The widening to 64 bits comes before the multiplication, because
            // an int product would overflow beyond 35791 minutes, a little under 25 days.
            const qint64 first = now - qint64(d.messages.first().minutesAgo) * 60000;
            // Filled by position in the order client, account, kind, label, author. All five are
            // strings, so a changed field order in NewThread would still compile but store them in
            // the wrong places.
            NewThread t{a.clientId, a.id, QString::fromUtf16(d.kind), QString::fromUtf16(d.label),
                        QString::fromUtf16(d.author)};
            // Turns the flag into one of the two status words that threads are stored with.
            t.status = d.handled ? u"handled"_s : u"open"_s;
            t.hidden = d.hidden;
            // Direct messages are not about a post, so they keep both context fields unset.
            if (t.kind == u"comment"_s) {
                // Passing the thread's start keeps a comment from being attached to a post
                // published after it. The counter spreads comments over different posts and
                // advances only for comments: in the first inbox the opening three get 0, 1 and 2,
                // the direct message after them takes no number, and the next comment gets 3. It
                // advances even when no post is found, in which case the thread is stored without
                // context.
                if (const auto post = commentedPost(tables, a.clientId, a.id, first, comments++)) {
                    t.context = post->excerpt;
                    t.contextUrl = post->permalink;
                }
            }
            // Stored with the same start time as its first message. The returned id is what ties
            // the messages below to this thread.
            const QString id = addThread(store, t, first);
            // Adds messages in table order, oldest to newest, each with its own time from the same
            // base. Replies are signed with the account's handle, the others with the thread's
            // author.
            for (const DemoMessage &m : d.messages)
                addMessage(store, id, m.fromUs, m.fromUs ? a.handle : t.author, QString::fromUtf16(m.text),
                           now - qint64(m.minutesAgo) * 60000);
        }
    }
}

} // namespace corvanel::server
