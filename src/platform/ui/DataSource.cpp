#include "platform/ui/DataSource.h"

#include <algorithm>

namespace ui {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::DataSource(db::Query* query, QObject* parent) : QObject(parent) { setDataSet(query); }

DataSource::~DataSource() {
    if (query_) query_->removeLink(this);
    for (FieldLink* link : links_) link->source_ = nullptr;
}

void DataSource::setDataSet(db::Query* query) {
    if (query == query_) return;
    if (query_) query_->removeLink(this);
    query_ = query;
    if (query_) query_->addLink(this);
    dataSetChanged();
}

void DataSource::dataSetDestroyed() {
    query_ = nullptr;  // the dying query drops its own link list
    dataSetChanged();
}

void DataSource::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (enabled_) dataSetChanged();
}

db::DataSetState DataSource::state() const { return query_ ? query_->state() : db::DataSetState::Inactive; }

bool DataSource::edit() {
    if (!query_ || !query_->active()) return false;
    const auto editing = [this] {
        return query_->state() == db::DataSetState::Edit || query_->state() == db::DataSetState::Insert;
    };
    if (editing()) return true;
    if (!autoEdit_) return false;
    query_->edit();
    return editing();
}

template <typename F>
void DataSource::forEachLink(F f) {
    // A control may go away (or bind elsewhere) while it is being told.
    for (FieldLink* link : std::vector<FieldLink*>(links_))
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) f(link);
}

void DataSource::recordChanged(db::Field* field) {
    if (!enabled_) return;
    forEachLink([field](FieldLink* link) {
        if (!field || link->field() == field) link->reset();
    });
    emit dataChanged(field);
}

void DataSource::dataSetChanged() {
    if (!enabled_) return;
    forEachLink([](FieldLink* link) { link->reset(); });
    emit dataSetReset();
}

void DataSource::stateChanged() {
    if (!enabled_) return;
    emit stateChange();
}

void DataSource::scrolled(int distance) {
    if (!enabled_) return;
    forEachLink([](FieldLink* link) { link->reset(); });
    emit rowScrolled(distance);
}

void DataSource::updateData() {
    // Pending input is written even while the controls are not following the query: a post must
    // never lose what was typed.
    forEachLink([](FieldLink* link) { link->updateRecord(); });
}

void DataSource::addFieldLink(FieldLink* link) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::removeFieldLink(FieldLink* link) {
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

// ---------------------------------------------------------------------------------------------

FieldLink::FieldLink(std::function<void()> refresh, std::function<void()> write)
    : refresh_(std::move(refresh)), write_(std::move(write)) {}

FieldLink::~FieldLink() {
    if (source_) source_->removeFieldLink(this);
}

void FieldLink::setDataSource(DataSource* source) {
    if (source == source_) return;
    if (source_) source_->removeFieldLink(this);
    source_ = source;
    if (source_) source_->addFieldLink(this);
    reset();
}

void FieldLink::setFieldName(const QString& name) {
    fieldName_ = name;
    reset();
}

db::Query* FieldLink::dataSet() const { return source_ ? source_->dataSet() : nullptr; }

db::Field* FieldLink::field() const {
    db::Query* q = dataSet();
    if (!q || !q->active() || fieldName_.isEmpty()) return nullptr;
    return q->findField(fieldName_);
}

bool FieldLink::editing() const {
    db::Query* q = dataSet();
    return q && (q->state() == db::DataSetState::Edit || q->state() == db::DataSetState::Insert);
}

bool FieldLink::canModify() const {
    if (readOnly_ || !field()) return false;
    return editing() || source_->autoEdit();
}

bool FieldLink::edit() {
    if (!canModify()) return false;
    return source_->edit();
}

void FieldLink::updateRecord() {
    if (!modified_) return;
    if (field() && editing() && write_) write_();
    modified_ = false;
}

void FieldLink::reset() {
    modified_ = false;
    if (refresh_) refresh_();
}

}  // namespace ui
