/*
 * Starts, ends and tracks the Firebird transactions of a TFbDatabase. The constructor starts the
 * transaction at once and adds its implementation to the database's transaction list. The
 * destructor rolls back any active work and removes the implementation from that list. A null
 * handle means no active transaction: Commit and Rollback clear the handle, Start does nothing
 * while a handle is held, and Restart starts a new transaction of the same kind.
 */
#include <algorithm>

#include "db/firebird/FbDatabase.h"
#include "db/firebird/Internal.h"
#include "db/firebird/Status.h"

namespace kl {

using namespace Firebird;
using namespace fb;

void TFbTransaction::TImpl::Start() {
    // Start refuses when the database pointer has been cleared, and the destructor checks for the
    // same case.
    if (FDatabase == nullptr) throw EKestError("The database of this transaction is gone");
    ImplOf(*FDatabase).Require();
    if (FHandle != nullptr) return;
    TXpb tpb(IXpbBuilder::TPB);
    // A read-only snapshot sees one consistent view and waits on lock conflicts. The other kind
    // writes, reads committed record versions and fails at once on a conflict instead of waiting.
    if (FKind == TFbTransactionKind::ftReadOnlySnapshot) {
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
    ITransaction* handle = ImplOf(*FDatabase).FAttachment->startTransaction(st.Get(), length, tpb.Buffer());
    if (st.Failed()) {
        // A handle returned together with a failure is released before the error is thrown.
        if (handle != nullptr) handle->release();
        st.Check();
    }
    FHandle = handle;
}

void TFbTransaction::TImpl::Drop() noexcept {
    if (FHandle == nullptr) return;
    TStatus st;
    FHandle->rollback(st.Get());
    // If the rollback fails, the handle is released instead. It is forgotten either way, so Drop
    // never throws.
    if (st.Failed()) FHandle->release();
    FHandle = nullptr;
}

TFbTransaction::TFbTransaction(TFbDatabase& database, TFbTransactionKind kind) : FImpl(std::make_unique<TImpl>()) {
    FImpl->FDatabase = &database;
    FImpl->FKind = kind;
    FImpl->Start();
    ImplOf(database).FTransactions.push_back(FImpl.get());
}

TFbTransaction::~TFbTransaction() {
    FImpl->Drop();
    if (FImpl->FDatabase != nullptr) {
        auto& list = ImplOf(*FImpl->FDatabase).FTransactions;
        list.erase(std::remove(list.begin(), list.end(), FImpl.get()), list.end());
    }
}

void TFbTransaction::Commit() {
    ITransaction* handle = FImpl->Require();
    TStatus st;
    handle->commit(st.Get());
    st.Check();  // on failure the transaction stays active and can be rolled back
    FImpl->FHandle = nullptr;
}

void TFbTransaction::CommitRetaining() {
    ITransaction* handle = FImpl->Require();
    TStatus st;
    // The handle is kept, so the transaction stays active for further work.
    handle->commitRetaining(st.Get());
    st.Check();
}

void TFbTransaction::Rollback() {
    ITransaction* handle = FImpl->Require();
    TStatus st;
    handle->rollback(st.Get());
    if (st.Failed()) {
        // A failed rollback still releases and forgets the handle before throwing, so the
        // transaction is inactive afterwards.
        handle->release();
        FImpl->FHandle = nullptr;
        st.Check();
    }
    FImpl->FHandle = nullptr;
}

void TFbTransaction::Restart() { FImpl->Start(); }

bool TFbTransaction::Active() const noexcept { return FImpl->FHandle != nullptr; }

TFbDatabase& TFbTransaction::Database() const noexcept { return *FImpl->FDatabase; }

TFbTransactionKind TFbTransaction::Kind() const noexcept { return FImpl->FKind; }

}  // namespace kl
