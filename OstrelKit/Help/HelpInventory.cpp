/*
 * Answers which help ids exist, which topic an article belongs to and where a help link leads, all
 * from two constant tables. The topic table is the single source for the id lists, the map by
 * topic, the membership test and the topic lookup, which are either derived from it once or search
 * it directly. The redirect table serves destination, which tries an article and anchor as one key
 * before passing them through. Tables and derived lists are function statics, built on first call
 * in the order they need each other and never changed afterwards, so references to them stay valid
 * while the program runs.
 */
#include "OstrelKit/Help/HelpInventory.h"

#include <QtCore/QSet>

namespace ostrel::HelpInventory {

namespace {

// A vector of pairs and not a hash, because the order of the rows matters: topicIDs and allIDs
// copy it, and HelpContent builds its lists in that same order. Topic ids and article ids share
// one namespace, and each id stands here once. That uniqueness is what lets topic name a single
// owner for an article, and what keeps allIDs from listing an id twice, which would make
// HelpContent load the same article twice.
const std::vector<std::pair<QString, std::vector<QString>>> &topicTable()
{
    // Each id listed here, topic or article, is also a file name: HelpContent::load opens :/help/
    // plus the id plus .md, and reports a failure when there is none. A new row therefore needs
    // its own overview file besides those of its articles. A topic may have no articles, as
    // shortcuts does; it then still counts as an id with a page of its own. A new topic shows the
    // question mark until HelpContent::symbol gets an entry for it.
    static const std::vector<std::pair<QString, std::vector<QString>>> table{
        {QStringLiteral("getting-started"), {QStringLiteral("sign-in"), QStringLiteral("set-up-ostrel"), QStringLiteral("reset-password"), QStringLiteral("navigate-workspace"), QStringLiteral("update-ostrel"), QStringLiteral("work-offline"), QStringLiteral("invite-someone"), QStringLiteral("sign-out")}},
        {QStringLiteral("accounts"), {QStringLiteral("connect-google-calendar"), QStringLiteral("choose-calendars"), QStringLiteral("reconnect-calendar"), QStringLiteral("disconnect-calendar"), QStringLiteral("subscribe-calendar-link"), QStringLiteral("use-mac-calendars"), QStringLiteral("google-event-access"), QStringLiteral("edit-profile"), QStringLiteral("manage-sign-in-methods"), QStringLiteral("switch-account"), QStringLiteral("change-email"), QStringLiteral("export-delete-account"), QStringLiteral("beta-allowances"), QStringLiteral("usage-privacy")}},
        {QStringLiteral("meetings"), {QStringLiteral("take-meeting-notes"), QStringLiteral("pause-meeting"), QStringLiteral("check-meeting-audio"), QStringLiteral("live-transcript"), QStringLiteral("meeting-prompts"), QStringLiteral("prepare-meeting"), QStringLiteral("browse-meetings"), QStringLiteral("read-meeting-notes"), QStringLiteral("edit-transcript"), QStringLiteral("speaker-names"), QStringLiteral("draft-follow-up-email"), QStringLiteral("meeting-vocabulary"), QStringLiteral("ask-meeting"), QStringLiteral("review-meeting-tasks"), QStringLiteral("copy-meeting-content"), QStringLiteral("recover-meeting-notes"), QStringLiteral("open-calendar-meeting"), QStringLiteral("recurring-meetings"), QStringLiteral("ask-meeting-series"), QStringLiteral("plan-meeting-follow-ups")}},
        {QStringLiteral("notes"), {QStringLiteral("create-note"), QStringLiteral("daily-note"), QStringLiteral("format-note-text"), QStringLiteral("focus-note"), QStringLiteral("insert-note-block"), QStringLiteral("reorder-note-blocks"), QStringLiteral("use-note-template"), QStringLiteral("edit-note-table"), QStringLiteral("note-images"), QStringLiteral("note-files"), QStringLiteral("save-web-link"), QStringLiteral("link-documents"), QStringLiteral("checklist-to-tasks"), QStringLiteral("note-writing-tools"), QStringLiteral("note-categories"), QStringLiteral("add-note-categories"), QStringLiteral("sort-note-list"), QStringLiteral("find-filter-notes"), QStringLiteral("lock-note"), QStringLiteral("note-version-history"), QStringLiteral("export-notes"), QStringLiteral("import-notes"), QStringLiteral("import-apple-notes"), QStringLiteral("import-other-notes"), QStringLiteral("archive-note"), QStringLiteral("delete-restore-note"), QStringLiteral("resolve-conflicted-edits")}},
        {QStringLiteral("tasks"), {QStringLiteral("add-task"), QStringLiteral("reorder-tasks"), QStringLiteral("complete-task"), QStringLiteral("edit-task-title"), QStringLiteral("nest-subtasks"), QStringLiteral("delete-task"), QStringLiteral("plan-today"), QStringLiteral("edit-task-details"), QStringLiteral("organize-task-lists"), QStringLiteral("sort-tasks"), QStringLiteral("task-tags"), QStringLiteral("find-filter-tasks"), QStringLiteral("meeting-action-items"), QStringLiteral("import-reminders"), QStringLiteral("import-todoist"), QStringLiteral("task-reminders")}},
        {QStringLiteral("calendar"), {QStringLiteral("calendar-views"), QStringLiteral("schedule-task"), QStringLiteral("review-day"), QStringLiteral("complete-planned-work"), QStringLiteral("create-calendar-event"), QStringLiteral("edit-calendar-event"), QStringLiteral("join-calendar-meeting"), QStringLiteral("google-task-blocks"), QStringLiteral("calendar-recovery")}},
        {QStringLiteral("archive"), {QStringLiteral("restore-archived-items")}},
        {QStringLiteral("quick-capture"), {QStringLiteral("quick-capture-task"), QStringLiteral("quick-capture-note"), QStringLiteral("share-to-ostrel"), QStringLiteral("capture-startup")}},
        {QStringLiteral("search"), {QStringLiteral("search-ostrel"), QStringLiteral("search-filters"), QStringLiteral("navigation-history")}},
        {QStringLiteral("appearance"), {QStringLiteral("change-appearance"), QStringLiteral("set-background")}},
        {QStringLiteral("shortcuts"), {}},
        {QStringLiteral("help"), {QStringLiteral("find-help")}},
    };
    return table;
}

// Redirects from a section of a topic page to the article that covers it. A key is the topic id, a
// hash sign and the anchor; a value is a bare article id from the topic table, with no anchor.
// Nothing here checks the values against that table, so when an article id is renamed or removed
// there, the entries pointing to it must be changed as well, or links would lead to an id that
// contains rejects.
const QHash<QString, QString> &legacyTable()
{
    // Several keys may share one target: notes#export-every-note, notes#export-import and
    // notes#export-one-note all give export-notes. A target may also belong to another topic than
    // its key, as with appearance#usage-analytics-and-crash-reports, which gives usage-privacy
    // under accounts, so the topic of a link can't be read off its key. Keys must be unique, since
    // a hash keeps one value per key. The order of the entries has no effect, because lookups go
    // by the whole key.
    static const QHash<QString, QString> table{
        {QStringLiteral("accounts#account-actions-and-sync"), QStringLiteral("choose-calendars")},
        {QStringLiteral("accounts#add-a-calendar-by-link"), QStringLiteral("subscribe-calendar-link")},
        {QStringLiteral("accounts#beta-allowances"), QStringLiteral("beta-allowances")},
        {QStringLiteral("accounts#calendars-on-this-mac"), QStringLiteral("use-mac-calendars")},
        {QStringLiteral("accounts#change-your-account-email"), QStringLiteral("change-email")},
        {QStringLiteral("accounts#change-your-profile-photo"), QStringLiteral("edit-profile")},
        {QStringLiteral("accounts#choose-which-calendars-sync"), QStringLiteral("choose-calendars")},
        {QStringLiteral("accounts#connect-google"), QStringLiteral("connect-google-calendar")},
        {QStringLiteral("accounts#disconnect"), QStringLiteral("disconnect-calendar")},
        {QStringLiteral("accounts#passwords-and-signing-out"), QStringLiteral("sign-out")},
        {QStringLiteral("accounts#privacy-account-exports-and-deletion"), QStringLiteral("export-delete-account")},
        {QStringLiteral("accounts#reconnect"), QStringLiteral("reconnect-calendar")},
        {QStringLiteral("accounts#refresh-the-calendar-list"), QStringLiteral("choose-calendars")},
        {QStringLiteral("accounts#review-google-event-access"), QStringLiteral("google-event-access")},
        {QStringLiteral("accounts#switch-your-ostrel-account"), QStringLiteral("switch-account")},
        {QStringLiteral("accounts#the-ostrel-calendar"), QStringLiteral("google-event-access")},
        {QStringLiteral("accounts#what-ostrel-can-see"), QStringLiteral("connect-google-calendar")},
        {QStringLiteral("accounts#what-connecting-changes"), QStringLiteral("connect-google-calendar")},
        {QStringLiteral("appearance#adjust-contrast"), QStringLiteral("change-appearance")},
        {QStringLiteral("appearance#backgrounds"), QStringLiteral("set-background")},
        {QStringLiteral("appearance#built-in-appearance"), QStringLiteral("change-appearance")},
        {QStringLiteral("appearance#follow-macos"), QStringLiteral("change-appearance")},
        {QStringLiteral("appearance#usage-analytics-and-crash-reports"), QStringLiteral("usage-privacy")},
        {QStringLiteral("archive#bring-something-back"), QStringLiteral("restore-archived-items")},
        {QStringLiteral("archive#open-the-full-item"), QStringLiteral("restore-archived-items")},
        {QStringLiteral("archive#whats-in-it"), QStringLiteral("restore-archived-items")},
        {QStringLiteral("archive#where-did-the-old-buttons-go"), QStringLiteral("restore-archived-items")},
        {QStringLiteral("calendar#calendar-settings"), QStringLiteral("calendar-views")},
        {QStringLiteral("calendar#choose-which-calendar-copy-to-show"), QStringLiteral("calendar-views")},
        {QStringLiteral("calendar#choose-your-calendars"), QStringLiteral("calendar-views")},
        {QStringLiteral("calendar#choose-your-view"), QStringLiteral("calendar-views")},
        {QStringLiteral("calendar#complete-work-and-free-future-time"), QStringLiteral("complete-planned-work")},
        {QStringLiteral("calendar#create-an-event"), QStringLiteral("create-calendar-event")},
        {QStringLiteral("calendar#day-summary"), QStringLiteral("review-day")},
        {QStringLiteral("calendar#join-a-meeting-and-keep-its-context"), QStringLiteral("join-calendar-meeting")},
        {QStringLiteral("calendar#manage-eligible-events"), QStringLiteral("edit-calendar-event")},
        {QStringLiteral("calendar#open-task-planning"), QStringLiteral("schedule-task")},
        {QStringLiteral("calendar#plan-a-task"), QStringLiteral("schedule-task")},
        {QStringLiteral("calendar#refresh-and-recover"), QStringLiteral("calendar-recovery")},
        {QStringLiteral("calendar#show-planned-time-in-google-calendar"), QStringLiteral("google-task-blocks")},
        {QStringLiteral("getting-started#find-your-way-around"), QStringLiteral("navigate-workspace")},
        {QStringLiteral("getting-started#install-an-update"), QStringLiteral("update-ostrel")},
        {QStringLiteral("getting-started#invite-someone"), QStringLiteral("invite-someone")},
        {QStringLiteral("getting-started#jump-anywhere-with-k"), QStringLiteral("navigate-workspace")},
        {QStringLiteral("getting-started#offline-and-sync"), QStringLiteral("work-offline")},
        {QStringLiteral("getting-started#reopen-where-you-left-off"), QStringLiteral("navigate-workspace")},
        {QStringLiteral("getting-started#reset-your-password"), QStringLiteral("reset-password")},
        {QStringLiteral("getting-started#set-up-ostrel"), QStringLiteral("set-up-ostrel")},
        {QStringLiteral("getting-started#settings-that-matter-early"), QStringLiteral("set-up-ostrel")},
        {QStringLiteral("getting-started#sign-in"), QStringLiteral("sign-in")},
        {QStringLiteral("getting-started#sign-out"), QStringLiteral("sign-out")},
        {QStringLiteral("getting-started#the-app-rail"), QStringLiteral("navigate-workspace")},
        {QStringLiteral("getting-started#the-menu-bar-icon"), QStringLiteral("navigate-workspace")},
        {QStringLiteral("getting-started#the-three-minute-tour"), QStringLiteral("set-up-ostrel")},
        {QStringLiteral("getting-started#the-top-bar"), QStringLiteral("navigate-workspace")},
        {QStringLiteral("getting-started#which-version-youre-running"), QStringLiteral("update-ostrel")},
        {QStringLiteral("getting-started#work-offline"), QStringLiteral("work-offline")},
        {QStringLiteral("getting-started#your-account"), QStringLiteral("edit-profile")},
        {QStringLiteral("help#find-your-way-around-a-page"), QStringLiteral("find-help")},
        {QStringLiteral("help#links-that-do-things"), QStringLiteral("find-help")},
        {QStringLiteral("help#open-and-close-the-panel"), QStringLiteral("find-help")},
        {QStringLiteral("help#search-every-page"), QStringLiteral("find-help")},
        {QStringLiteral("help#where-these-pages-come-from"), QStringLiteral("find-help")},
        {QStringLiteral("meetings#action-items-become-tasks"), QStringLiteral("review-meeting-tasks")},
        {QStringLiteral("meetings#add-a-term"), QStringLiteral("meeting-vocabulary")},
        {QStringLiteral("meetings#ask-about-a-meeting"), QStringLiteral("ask-meeting")},
        {QStringLiteral("meetings#ask-across-a-recurring-meeting"), QStringLiteral("ask-meeting-series")},
        {QStringLiteral("meetings#automatic-speaker-names"), QStringLiteral("speaker-names")},
        {QStringLiteral("meetings#browse-upcoming-meetings"), QStringLiteral("browse-meetings")},
        {QStringLiteral("meetings#check-your-capture-permissions"), QStringLiteral("check-meeting-audio")},
        {QStringLiteral("meetings#copy-and-retention"), QStringLiteral("copy-meeting-content")},
        {QStringLiteral("meetings#fix-a-transcript-turn"), QStringLiteral("edit-transcript")},
        {QStringLiteral("meetings#follow-a-recurring-meeting"), QStringLiteral("recurring-meetings")},
        {QStringLiteral("meetings#get-more-context-for-a-paragraph"), QStringLiteral("ask-meeting")},
        {QStringLiteral("meetings#get-names-and-jargon-right"), QStringLiteral("meeting-vocabulary")},
        {QStringLiteral("meetings#if-processing-fails"), QStringLiteral("recover-meeting-notes")},
        {QStringLiteral("meetings#import-the-people-you-meet-with"), QStringLiteral("meeting-vocabulary")},
        {QStringLiteral("meetings#join-from-the-sidebar"), QStringLiteral("prepare-meeting")},
        {QStringLiteral("meetings#keep-the-list-short"), QStringLiteral("meeting-vocabulary")},
        {QStringLiteral("meetings#let-ostrel-offer-to-take-notes"), QStringLiteral("meeting-prompts")},
        {QStringLiteral("meetings#live-transcript-and-notes"), QStringLiteral("live-transcript")},
        {QStringLiteral("meetings#manage-the-meeting-list"), QStringLiteral("browse-meetings")},
        {QStringLiteral("meetings#meeting-status-controls"), QStringLiteral("take-meeting-notes")},
        {QStringLiteral("meetings#my-notes-before-a-meeting"), QStringLiteral("prepare-meeting")},
        {QStringLiteral("meetings#my-notes-in-recurring-meetings"), QStringLiteral("recurring-meetings")},
        {QStringLiteral("meetings#notes"), QStringLiteral("read-meeting-notes")},
        {QStringLiteral("meetings#open-an-event-from-calendar"), QStringLiteral("open-calendar-meeting")},
        {QStringLiteral("meetings#pause-and-resume"), QStringLiteral("pause-meeting")},
        {QStringLiteral("meetings#plan-recurring-meeting-action-items"), QStringLiteral("plan-meeting-follow-ups")},
        {QStringLiteral("meetings#read-and-edit-the-results"), QStringLiteral("read-meeting-notes")},
        {QStringLiteral("meetings#reopen-written-notes-saved-on-this-mac"), QStringLiteral("recover-meeting-notes")},
        {QStringLiteral("meetings#return-to-an-earlier-conversation"), QStringLiteral("ask-meeting")},
        {QStringLiteral("meetings#send-a-follow-up-email"), QStringLiteral("draft-follow-up-email")},
        {QStringLiteral("meetings#start-taking-notes"), QStringLiteral("take-meeting-notes")},
        {QStringLiteral("meetings#stop-and-summarize"), QStringLiteral("take-meeting-notes")},
        {QStringLiteral("meetings#stop-automatically-when-the-meeting-ends"), QStringLiteral("pause-meeting")},
        {QStringLiteral("meetings#take-notes-in-a-meeting"), QStringLiteral("take-meeting-notes")},
        {QStringLiteral("meetings#teach-ostrel-a-word-it-keeps-getting-wrong"), QStringLiteral("edit-transcript")},
        {QStringLiteral("meetings#transcript"), QStringLiteral("read-meeting-notes")},
        {QStringLiteral("meetings#vocabulary-works-offline"), QStringLiteral("meeting-vocabulary")},
        {QStringLiteral("meetings#when-audio-cleanup-needs-a-check"), QStringLiteral("check-meeting-audio")},
        {QStringLiteral("meetings#when-your-notes-are-ready"), QStringLiteral("browse-meetings")},
        {QStringLiteral("meetings#your-meeting-list"), QStringLiteral("browse-meetings")},
        {QStringLiteral("notes#add-images"), QStringLiteral("note-images")},
        {QStringLiteral("notes#archive-a-note"), QStringLiteral("archive-note")},
        {QStringLiteral("notes#attach-a-pdf-or-audio"), QStringLiteral("note-files")},
        {QStringLiteral("notes#capture-from-anywhere"), QStringLiteral("quick-capture-note")},
        {QStringLiteral("notes#clean-up-mistakes"), QStringLiteral("note-writing-tools")},
        {QStringLiteral("notes#create-a-note"), QStringLiteral("create-note")},
        {QStringLiteral("notes#create-notes"), QStringLiteral("create-note")},
        {QStringLiteral("notes#delete-and-recover"), QStringLiteral("delete-restore-note")},
        {QStringLiteral("notes#edit-a-table"), QStringLiteral("edit-note-table")},
        {QStringLiteral("notes#export-every-note"), QStringLiteral("export-notes")},
        {QStringLiteral("notes#export-import"), QStringLiteral("export-notes")},
        {QStringLiteral("notes#export-one-note"), QStringLiteral("export-notes")},
        {QStringLiteral("notes#find-a-note"), QStringLiteral("find-filter-notes")},
        {QStringLiteral("notes#format-text"), QStringLiteral("format-note-text")},
        {QStringLiteral("notes#generate-a-template"), QStringLiteral("use-note-template")},
        {QStringLiteral("notes#import-from-apple-notes"), QStringLiteral("import-apple-notes")},
        {QStringLiteral("notes#import-from-other-apps"), QStringLiteral("import-other-notes")},
        {QStringLiteral("notes#import-notes"), QStringLiteral("import-notes")},
        {QStringLiteral("notes#improve-a-note-with-ai"), QStringLiteral("note-writing-tools")},
        {QStringLiteral("notes#insert-a-block"), QStringLiteral("insert-note-block")},
        {QStringLiteral("notes#link-to-a-note-or-meeting"), QStringLiteral("link-documents")},
        {QStringLiteral("notes#link-your-notes"), QStringLiteral("link-documents")},
        {QStringLiteral("notes#lock-a-note"), QStringLiteral("lock-note")},
        {QStringLiteral("notes#open-a-tag"), QStringLiteral("note-categories")},
        {QStringLiteral("notes#open-todays-daily-note"), QStringLiteral("daily-note")},
        {QStringLiteral("notes#organize"), QStringLiteral("note-categories")},
        {QStringLiteral("notes#organize-mixed-up-thoughts"), QStringLiteral("note-writing-tools")},
        {QStringLiteral("notes#paste-a-web-link-as-a-rich-card"), QStringLiteral("save-web-link")},
        {QStringLiteral("notes#pin-a-note"), QStringLiteral("sort-note-list")},
        {QStringLiteral("notes#preview-a-web-link"), QStringLiteral("save-web-link")},
        {QStringLiteral("notes#rearrange-blocks"), QStringLiteral("reorder-note-blocks")},
        {QStringLiteral("notes#refine-with-the-lens"), QStringLiteral("find-filter-notes")},
        {QStringLiteral("notes#see-who-links-here"), QStringLiteral("link-documents")},
        {QStringLiteral("notes#sort-and-display-options"), QStringLiteral("sort-note-list")},
        {QStringLiteral("notes#start-from-a-template"), QStringLiteral("use-note-template")},
        {QStringLiteral("notes#tag-a-note"), QStringLiteral("add-note-categories")},
        {QStringLiteral("notes#the-library-tab"), QStringLiteral("note-categories")},
        {QStringLiteral("notes#turn-checklists-into-tasks"), QStringLiteral("checklist-to-tasks")},
        {QStringLiteral("notes#version-history"), QStringLiteral("note-version-history")},
        {QStringLiteral("notes#when-edits-conflict"), QStringLiteral("resolve-conflicted-edits")},
        {QStringLiteral("notes#working-offline"), QStringLiteral("work-offline")},
        {QStringLiteral("notes#write-with-blocks"), QStringLiteral("focus-note")},
        {QStringLiteral("quick-capture#adjust-a-parsed-value"), QStringLiteral("quick-capture-task")},
        {QStringLiteral("quick-capture#always-ready-to-capture"), QStringLiteral("capture-startup")},
        {QStringLiteral("quick-capture#capture-a-note"), QStringLiteral("quick-capture-note")},
        {QStringLiteral("quick-capture#capture-a-task"), QStringLiteral("quick-capture-task")},
        {QStringLiteral("quick-capture#captures-work-offline"), QStringLiteral("capture-startup")},
        {QStringLiteral("quick-capture#new-note-from-clipboard"), QStringLiteral("share-to-ostrel")},
        {QStringLiteral("quick-capture#open-the-capture-panel"), QStringLiteral("quick-capture-task")},
        {QStringLiteral("quick-capture#panel-keys"), QStringLiteral("quick-capture-task")},
        {QStringLiteral("quick-capture#share-to-ostrel-from-any-app"), QStringLiteral("share-to-ostrel")},
        {QStringLiteral("quick-capture#switch-between-task-and-note"), QStringLiteral("quick-capture-task")},
        {QStringLiteral("search#backlinks-who-links-here"), QStringLiteral("link-documents")},
        {QStringLiteral("search#find-a-setting"), QStringLiteral("search-ostrel")},
        {QStringLiteral("search#links-between-documents"), QStringLiteral("link-documents")},
        {QStringLiteral("search#navigation-history"), QStringLiteral("navigation-history")},
        {QStringLiteral("search#quick-open-k"), QStringLiteral("search-ostrel")},
        {QStringLiteral("search#search-syntax"), QStringLiteral("search-filters")},
        {QStringLiteral("search#words-inside-pdfs-and-images"), QStringLiteral("search-filters")},
        {QStringLiteral("tasks#add-and-plan-tasks"), QStringLiteral("schedule-task")},
        {QStringLiteral("tasks#add-tasks-with-natural-language"), QStringLiteral("add-task")},
        {QStringLiteral("tasks#adjust-before-adding"), QStringLiteral("add-task")},
        {QStringLiteral("tasks#calendar-events"), QStringLiteral("calendar-recovery")},
        {QStringLiteral("tasks#cancel-a-calendar-event"), QStringLiteral("edit-calendar-event")},
        {QStringLiteral("tasks#choose-a-calendar-view"), QStringLiteral("calendar-views")},
        {QStringLiteral("tasks#choose-scheduled-time"), QStringLiteral("schedule-task")},
        {QStringLiteral("tasks#complete-a-task"), QStringLiteral("complete-task")},
        {QStringLiteral("tasks#create-or-edit-an-event"), QStringLiteral("create-calendar-event")},
        {QStringLiteral("tasks#create-the-next-task-with"), QStringLiteral("edit-task-title")},
        {QStringLiteral("tasks#cut-across-lists-with-tags"), QStringLiteral("task-tags")},
        {QStringLiteral("tasks#delete-a-task"), QStringLiteral("delete-task")},
        {QStringLiteral("tasks#edit-a-title"), QStringLiteral("edit-task-title")},
        {QStringLiteral("tasks#edit-tasks-beside-your-calendar"), QStringLiteral("schedule-task")},
        {QStringLiteral("tasks#filter-and-save-views"), QStringLiteral("find-filter-tasks")},
        {QStringLiteral("tasks#find-a-task-in-the-current-view"), QStringLiteral("find-filter-tasks")},
        {QStringLiteral("tasks#from-meetings"), QStringLiteral("meeting-action-items")},
        {QStringLiteral("tasks#how-the-sidebar-is-organized"), QStringLiteral("organize-task-lists")},
        {QStringLiteral("tasks#import-from-apple-reminders"), QStringLiteral("import-reminders")},
        {QStringLiteral("tasks#import-from-todoist"), QStringLiteral("import-todoist")},
        {QStringLiteral("tasks#know-where-things-went-toasts"), QStringLiteral("find-filter-tasks")},
        {QStringLiteral("tasks#meeting-action-items"), QStringLiteral("meeting-action-items")},
        {QStringLiteral("tasks#nest-subtasks"), QStringLiteral("nest-subtasks")},
        {QStringLiteral("tasks#organize-with-lists"), QStringLiteral("organize-task-lists")},
        {QStringLiteral("tasks#overdue"), QStringLiteral("plan-today")},
        {QStringLiteral("tasks#plan-meeting-follow-ups"), QStringLiteral("plan-meeting-follow-ups")},
        {QStringLiteral("tasks#plan-tasks-and-reserve-time"), QStringLiteral("schedule-task")},
        {QStringLiteral("tasks#plan-your-day-with-today"), QStringLiteral("plan-today")},
        {QStringLiteral("tasks#recover-a-calendar-change"), QStringLiteral("calendar-recovery")},
        {QStringLiteral("tasks#reminders-and-notifications"), QStringLiteral("task-reminders")},
        {QStringLiteral("tasks#reorder-and-move"), QStringLiteral("reorder-tasks")},
        {QStringLiteral("tasks#see-your-calendar-events"), QStringLiteral("calendar-views")},
        {QStringLiteral("tasks#see-your-week-on-the-calendar"), QStringLiteral("calendar-views")},
        {QStringLiteral("tasks#show-planned-time-in-google-calendar"), QStringLiteral("google-task-blocks")},
        {QStringLiteral("tasks#sort-tasks-by-creation-time"), QStringLiteral("sort-tasks")},
        {QStringLiteral("tasks#task-details"), QStringLiteral("edit-task-details")},
        {QStringLiteral("tasks#tune-when-a-task-reminds-you"), QStringLiteral("task-reminders")},
        {QStringLiteral("tasks#what-the-parser-understands"), QStringLiteral("add-task")},
        {QStringLiteral("tasks#work-with-tasks"), QStringLiteral("edit-task-details")},
        {QStringLiteral("tasks#working-offline"), QStringLiteral("work-offline")},
    };
    return table;
}

} // namespace

// The topic ids alone, in table order from getting-started to help. HelpContent::topics walks this
// list to order the overview articles, so moving a row in the table moves the topic there too. The
// ids are copied out once and the same vector is returned on each call, which lets callers hold
// the reference or take iterators from separate calls.
const std::vector<QString> &topicIDs()
{
    // The lambda runs once, on the first call, and C++ makes other threads wait until it is done.
    // It may use topicTable because that function builds its own static on demand, whatever the
    // order in which source files are initialised. Keep this dependency one way: a static whose
    // initialiser came back to its own function would be undefined behaviour.
    static const std::vector<QString> ids = [] {
        std::vector<QString> out;
        for (const auto &entry : topicTable())
            out.push_back(entry.first);
        return out;
    }();
    return ids;
}

// Gives a topic's articles by key where the table would need a search. The hash keeps no order
// among topics, so code that shows them in sequence should walk topicIDs and look each one up
// here; within a topic the articles keep their table order. A topic without articles is present
// with an empty vector, so shortcuts is found and empty, while an article id such as sign-in is no
// key at all.
const QHash<QString, std::vector<QString>> &articlesByTopic()
{
    static const QHash<QString, std::vector<QString>> map = [] {
        QHash<QString, std::vector<QString>> out;
        // Inserting replaces an existing value for the same key, so two rows with one topic id
        // would leave only the articles of the later row. Topic ids have to stay unique for this
        // map to match the table.
        for (const auto &[topic, articles] : topicTable())
            out.insert(topic, articles);
        return out;
    }();
    return map;
}

// Lists the topics first and then the articles, topic by topic. With twelve topics they take
// positions 0 to 11; sign-in follows at 12, and after the eight articles of getting-started comes
// connect-google-calendar at 20. HelpContent::articles loads files in this order, so the overview
// pages lead its list. A topic with no articles adds nothing to the second part, but its own id is
// in the first.
const std::vector<QString> &allIDs()
{
    static const std::vector<QString> ids = [] {
        // This is a copy, so the articles appended below don't end up in the shared vector that
        // topicIDs hands out.
        std::vector<QString> out = topicIDs();
        // The iterators come from the table and not from the vector being extended, so they stay
        // valid when the insert makes that vector reallocate.
        for (const auto &entry : topicTable())
            out.insert(out.end(), entry.second.begin(), entry.second.end());
        return out;
    }();
    return ids;
}

// True for topic ids and article ids alike, since both have a page. The match is exact and
// case-sensitive, and takes a bare id: notes and lock-note are found, but Notes and
// notes#lock-a-note are not. A link with an anchor has to go through destination first, and the
// article it returns is what can be tested here.
bool contains(const QString &id)
{
    // The two calls must yield iterators into one and the same vector, which holds because allIDs
    // returns a reference to its static. If it returned by value, begin and end would belong to
    // two different temporaries and the range would be invalid. The set is filled once, so later
    // tests cost one hash lookup and no walk over the list.
    static const QSet<QString> set(allIDs().begin(), allIDs().end());
    return set.contains(id);
}

// Finds the topic that lists an article by searching the rows in order, and returns any other id
// as it came. So lock-note gives notes, and find-help gives help. A topic id isn't listed as an
// article anywhere, so notes gives notes by way of the fallback; that lets HelpContent::symbol
// pass either kind of id without telling them apart.
QString topic(const QString &containing)
{
    for (const auto &[topicID, articles] : topicTable()) {
        // Only the article lists are searched, not the topic ids beside them. The empty list of
        // shortcuts has equal begin and end, so the search fails there at once and moves on. The
        // first row that matches wins, which is the only one as long as no article is listed under
        // two topics.
        if (std::find(articles.begin(), articles.end(), containing) != articles.end())
            return topicID;
    }
    // Reached for a topic id and also for an id found nowhere, so an unchanged result doesn't
    // prove that the id exists. A caller that has to know asks contains.
    return containing;
}

// Exposes the redirects for reading, for instance to compare their targets with the known ids.
// Keys are in the joined form that destination builds, so a lookup with only an article id or only
// an anchor finds nothing. To follow a link, use destination, which also covers the pairs that
// aren't listed.
const QHash<QString, QString> &legacyRedirects()
{
    return legacyTable();
}

// Turns a link's article and optional anchor into the page to open. A listed pair is replaced as a
// whole: notes with pin-a-note becomes sort-note-list with no anchor. Any other pair is returned
// unchanged, so pause-meeting with an anchor keeps both parts, because the keys all begin with a
// topic id. One step is enough, since the targets carry no anchor and so can't match a further
// key. Whether the article exists isn't checked, and an unknown id passes through.
HelpDestination destination(const QString &article, const std::optional<QString> &anchor)
{
    // Without an anchor there is nothing to redirect: a link to notes alone opens the topic's own
    // page, even though many of its sections have entries in the table. An anchor that is present
    // but empty does get looked up, as notes followed by a bare hash sign, matches no key and is
    // passed on as it is.
    if (anchor) {
        // The parts are joined just as the keys are written, with a single hash sign, so an anchor
        // must come without a leading one: #pin-a-note would give notes##pin-a-note and miss. The
        // article is part of the key because an anchor alone need not be unique; working-offline
        // is listed under both notes and tasks. Looking up with constFind also tells a missing key
        // from a found value without adding an entry to the table.
        const auto it = legacyTable().constFind(article + QLatin1Char('#') + *anchor);
        // The anchor is dropped because it names a section of the page the link was written for.
        // The target is an article about that subject alone, so it is opened from its top.
        if (it != legacyTable().cend())
            return {*it, std::nullopt};
    }
    // Here the anchor is kept, so a link to a section within an article still carries it to
    // whatever shows the page.
    return {article, anchor};
}

} // namespace ostrel::HelpInventory
