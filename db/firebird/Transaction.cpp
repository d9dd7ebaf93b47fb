#include "db/firebird/FbDatabase.h"

#include <algorithm>

#include "db/firebird/Internal.h"
#include "db/firebird/Status.h"

namespace kl {

using namespace Firebird;
using namespace fb;

void TFbTransaction::TImpl::Start() {
    if (Database == nullptr) throw EKestError("The database of this transaction is gone");
    ImplOf(*Database).Require();
    if (Handle != nullptr) return;
    TXpb tpb(IXpbBuilder::TPB);
    if (Kind == TFbTransactionKind::ftReadOnlySnapshot) {
        tpb.Tag(isc_tpb_read);
        tpb.Tag(isc_tpb_concurrency);
        tpb.Tag(isc_tpb_wait);
    } else {
        tpb.Tag(isc_tpb_write);
        tpb.Tag(isc_tpb_read_committed);
        tpb.Tag(isc_tpb_rec_version);
        tpb.Tag(isc_tpb_nowait);
    }
    TStatus st;
    const unsigned length = tpb.Length();
    ITransaction* handle =
        ImplOf(*Database).Attachment->startTransaction(st.Get(), length, tpb.Buffer());
    if (st.Failed()) {
        if (handle != nullptr) handle->release();
        st.Check();
    }
    Handle = handle;
}

void TFbTransaction::TImpl::Drop() noexcept {
    if (Handle == nullptr) return;
    TStatus st;
    Handle->rollback(st.Get());
    if (st.Failed()) Handle->release();
    Handle = nullptr;
}

TFbTransaction::TFbTransaction(TFbDatabase& database, TFbTransactionKind kind)
    : FImpl(std::make_unique<TImpl>()) {
    FImpl->Database = &database;
    FImpl->Kind = kind;
    FImpl->Start();
    ImplOf(database).Transactions.push_back(FImpl.get());
}

TFbTransaction::~TFbTransaction() {
    FImpl->Drop();
    if (FImpl->Database != nullptr) {
        auto& list = ImplOf(*FImpl->Database).Transactions;
        list.erase(std::remove(list.begin(), list.end(), FImpl.get()), list.end());
    }
}

void TFbTransaction::Commit() {
    ITransaction* handle = FImpl->Require();
    TStatus st;
    handle->commit(st.Get());
    st.Check();  // on failure the transaction stays active and can be rolled back
    FImpl->Handle = nullptr;
}

void TFbTransaction::CommitRetaining() {
    ITransaction* handle = FImpl->Require();
    TStatus st;
    handle->commitRetaining(st.Get());
    st.Check();
}

void TFbTransaction::Rollback() {
    ITransaction* handle = FImpl->Require();
    TStatus st;
    handle->rollback(st.Get());
    if (st.Failed()) {
        handle->release();
        FImpl->Handle = nullptr;
        st.Check();
    }
    FImpl->Handle = nullptr;
}

void TFbTransaction::Restart() { FImpl->Start(); }

bool TFbTransaction::Active() const noexcept { return FImpl->Handle != nullptr; }

TFbDatabase& TFbTransaction::Database() const noexcept { return *FImpl->Database; }

TFbTransactionKind TFbTransaction::Kind() const noexcept { return FImpl->Kind; }

}  // namespace kl
