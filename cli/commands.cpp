/*
 * Runs one parsed CLI command against the wallet. runCommand loads the profile, builds a Session,
 * and maps failures to exit codes: 0 on success, 2 for profile errors and refusals such as a
 * cancelled send, and 1 for other failures. A Session owns a run-loop scheduler and a WalletCore.
 * Each command starts asynchronous work whose completion sets a flag or slot, then wait() runs the
 * loop under a progress indicator until that holds or kWaitLimit passes. Most commands register
 * the device first when no credentials are stored.
 */
#include "cli/commands.h"

#include "cli/cli_format.h"
#include "cli/progress.h"
#include "cli/secret_input.h"
#include "cli/terminal_qr.h"
#include "platform/run_loop_scheduler.h"
#include "state/amount_text.h"
#include "state/wallet_core.h"

#include <cmath>
#include <memory>
#include <optional>

namespace plr::cli {
namespace {

// Longer than any request's own time-out, so a slow answer ends as the transport's error.
constexpr std::chrono::seconds kWaitLimit{90};

// Thrown inside a Session to end the command. status becomes the exit code, and runCommand
// prefixes the message with "pelorin-cli: " only when status is 2.
struct Failure {
    int status;
    std::string message;
};

class Session {
public:
    // Members initialise in declaration order, so scheduler_ exists before core_ and progress_,
    // which both take it. Under --json, core_ is handed io.err rather than io.out, leaving stdout
    // for the single JSON value.
    Session(const CliArgs& args, CliIo& io, const LoadedProfile& loaded)
        : args_(args), io_(io), core_(loaded, scheduler_, args.json ? io.err : io.out),
          progress_(scheduler_, io.err, io.errIsTerminal) {}

    void run() {
        switch (args_.command) {
        // runCommand answers help before any Session is built, so there is nothing to do here.
        case Command::help:
            break;
        case Command::status:
            status();
            break;
        case Command::balance:
            balance();
            break;
        case Command::history:
            history();
            break;
        case Command::receive:
            receive();
            break;
        case Command::send:
            send();
            break;
        case Command::importKey:
            importKey();
            break;
        case Command::registerDevice:
            registerDevice();
            break;
        case Command::price:
            price();
            break;
        case Command::forgetServerKey:
            forgetServerKey();
            break;
        }
    }

private:
    WalletState& wallet() { return core_.wallet(); }

    // Returns only if done became true within kWaitLimit, and the progress indicator is stopped
    // before the timeout is reported.
    void wait(const std::function<bool()>& done, const std::string& label) {
        progress_.start(label);
        const bool finished = scheduler_.runUntil(done, kWaitLimit);
        progress_.stop();
        if (!finished)
            throw Failure{1, "No answer from " + core_.config().baseUrl()};
    }

    // Waits for the store's fetches; the first failure they reported ends the command.
    void settle(const std::string& label) {
        // The wait ends once no fetch is in flight, whether those fetches succeeded or not.
        wait([this] { return wallet().requestsInFlight() == 0; }, label);
        if (wallet().errorMessage())
            throw Failure{1, *wallet().errorMessage()};
    }

    // A completion for a call made here: the result lands on the main queue.
    template <class T> using Slot = std::shared_ptr<std::optional<Result<T>>>;
    // The completion only posts the assignment to the scheduler, so the slot changes while
    // runUntil runs the loop. The shared_ptr keeps the slot alive for every copy of the callback.
    template <class T> std::function<void(Result<T>)> into(const Slot<T>& slot) {
        Scheduler& scheduler = scheduler_;
        return [&scheduler, slot](Result<T> result) {
            scheduler.post([slot, result = std::move(result)] { *slot = result; });
        };
    }
    // Waits for the slot. An error result becomes exit status 1 with its description; otherwise
    // the value is returned.
    template <class T> T awaitSlot(const Slot<T>& slot, const std::string& label) {
        wait([&] { return slot->has_value(); }, label);
        if (!(*slot)->ok())
            throw Failure{1, (*slot)->error().errorDescription()};
        return (*slot)->value();
    }

    // The app registers on its own when the keychain holds no credentials; so does the CLI.
    void ensureRegistered() {
        if (core_.tokens().isRegistered())
            return;
        if (!runRegistration())
            throw Failure{1, "Device registration failed"};
    }

    // Uses the same posting pattern as into(), here for the bool that registerDevice reports.
    bool runRegistration() {
        auto ok = std::make_shared<std::optional<bool>>();
        Scheduler& scheduler = scheduler_;
        core_.tokens().registerDevice(
            [&scheduler, ok](bool result) { scheduler.post([ok, result] { *ok = result; }); });
        wait([&] { return ok->has_value(); }, "Registering this device");
        return **ok;
    }

    void print(const nlohmann::json& json) { io_.out << json.dump() << "\n"; }

    // Three fetches run together and settle waits for all of them. Any error they reported fails
    // the command before anything is printed.
    void status() {
        ensureRegistered();
        wallet().fetchBalance();
        wallet().fetchChainInfo();
        wallet().fetchPLRPrice();
        settle("Asking the node");
        StatusView view{wallet().blockCount(),         wallet().syncProgress(),
                        wallet().connections(),        wallet().balance(),
                        wallet().unconfirmedBalance(), wallet().plrPriceUSD(),
                        core_.keychain().kind()};
        if (args_.json)
            print(statusJson(view));
        else
            io_.out << formatStatus(view);
    }

    void balance() {
        ensureRegistered();
        wallet().fetchBalance();
        settle("Asking the node");
        if (args_.json)
            print(balanceJson(wallet().balance(), wallet().unconfirmedBalance()));
        else
            io_.out << formatBalance(wallet().balance(), wallet().unconfirmedBalance());
    }

    void history() {
        ensureRegistered();
        wallet().fetchTransactions();
        settle("Fetching transactions");
        auto transactions = wallet().transactions();
        // Keeps the first limit entries, and a limit of 0 keeps all of them.
        if (args_.limit > 0 && transactions.size() > static_cast<size_t>(args_.limit))
            transactions.resize(args_.limit);
        if (args_.json)
            print(historyJson(transactions));
        else
            io_.out << formatHistory(transactions);
    }

    void receive() {
        ensureRegistered();
        if (args_.newAddress) {
            auto slot = std::make_shared<std::optional<Result<std::string>>>();
            // Calls getnewaddress with no parameters. The reply arrives through into(), so
            // awaitSlot sees it only after the loop runs.
            core_.rpc().call<std::string>("getnewaddress", nlohmann::json::array(), true,
                                          into<std::string>(slot));
            const std::string fresh = awaitSlot<std::string>(slot, "Asking for a new address");
            if (fresh.empty())
                throw Failure{1, "The node returned an empty address"};
            // Asked for on purpose, so it replaces the stored address.
            core_.tokens().keychainSave(DeviceTokenManager::receiveAddrKey, fresh);
        }
        wallet().fetchReceiveAddress();
        settle("Fetching the receive address");
        const std::string address = wallet().receiveAddress();
        if (address.empty())
            throw Failure{1, "No receive address: the node supplied none"};

        if (args_.json) {
            print({{"address", address}});
            return;
        }
        io_.out << address << "\n";
        // When terminalQr returns no value, only the address is printed.
        if (const auto qr = terminalQr(address)) {
            io_.out << "\n";
            for (const auto& line : *qr)
                io_.out << line << "\n";
        }
    }

    // Without --yes the prompt needs a terminal, and this refusal happens before any network
    // request.
    void send() {
        if (!args_.yes && !io_.inIsTerminal)
            throw Failure{2, "cannot ask for confirmation without a terminal: add --yes"};
        ensureRegistered();
        wallet().fetchBalance();
        settle("Checking the balance");
        const double balance = wallet().balance();
        // max sends exactly the balance just fetched.
        const double amount = args_.sendMax ? balance : args_.amount;
        // Both checks compare satoshis() conversions rather than the doubles themselves.
        if (args_.sendMax && satoshis(balance) <= 0)
            throw Failure{2, "nothing to send: the balance is " + plrCoinText(balance)};
        if (satoshis(amount) > satoshis(balance))
            throw Failure{2, "the amount is above the balance of " + plrCoinText(balance)};
        // The same flag drives the prompt's warning, the printed note and the JSON fee_from_amount
        // field.
        const bool feeFromAmount = wallet().sendsWholeBalance(amount);

        if (!args_.yes)
            confirm(amount, feeFromAmount);

        auto slot = std::make_shared<std::optional<Result<std::string>>>();
        wallet().sendCoins(args_.address, amount,
                           [slot](Result<std::string> result) { *slot = std::move(result); });
        wait([&] { return slot->has_value(); }, "Sending");
        // The request went out and no answer came: the node may have paid.
        if (!(*slot)->ok() && (*slot)->error().outcomeUnknown())
            throw Failure{1, "Send status unknown \u2014 check history before sending again (" +
                                 (*slot)->error().errorDescription() + ")"};
        // The slot is already filled, so awaitSlot returns at once, with either the txid or a
        // status-1 failure carrying the error's description.
        const std::string txid = awaitSlot<std::string>(slot, "Sending");
        if (args_.json) {
            print({{"txid", txid},
                   {"address", args_.address},
                   {"amount", amount},
                   {"fee_from_amount", feeFromAmount}});
            return;
        }
        if (feeFromAmount)
            io_.out << "The network fee was taken out of the amount.\n";
        io_.out << "Transaction ID: " << txid << "\n";
    }

    void confirm(double amount, bool feeFromAmount) {
        // The prompt goes to stderr, leaving stdout for the result.
        io_.err << "Send " << coinText(amount) << " PLR to\n" << args_.address << "\n";
        if (feeFromAmount)
            io_.err << "This is the whole balance: the network fee comes out of the amount.\n";
        io_.err << "Send? [y/N] " << std::flush;
        std::string answer;
        std::getline(io_.in, answer);
        // Only y, Y, yes or YES send. An empty line, end of input or any other answer cancels with
        // status 2.
        if (answer != "y" && answer != "Y" && answer != "yes" && answer != "YES")
            throw Failure{2, "send cancelled"};
    }

    std::string readKey() {
        if (!args_.keyFromStdin && !io_.inIsTerminal)
            throw Failure{2, "no terminal to type the key at: pipe it into pelorin-cli "
                             "import-key -"};
        if (!args_.keyFromStdin)
            io_.err << "Private key (WIF): " << std::flush;
        // The terminal's descriptor is passed only when stdin is a terminal, and -1 otherwise.
        auto key = readSecretLine(io_.in, io_.inIsTerminal ? io_.inFd : -1);
        if (key.status == SecretLine::Status::ended)
            throw Failure{2, "no key was given"};
        if (key.status == SecretLine::Status::tooLong)
            throw Failure{2, "that line is too long to be a private key"};
        if (key.text.empty())
            throw Failure{2, "the key is empty"};
        return std::move(key.text);
    }

    void importKey() {
        // The key is read before registration, so a missing, empty or overlong key fails without
        // any network request.
        const std::string key = readKey();
        ensureRegistered();
        using Text = std::optional<std::string>;
        auto slot = std::make_shared<std::optional<Result<Text>>>();
        // Sends the key, the label (empty when none was given) and false. Only success matters;
        // the returned text is not used.
        core_.rpc().call<Text>("importprivkey", nlohmann::json::array({key, args_.label, false}),
                               true, into<Text>(slot));
        awaitSlot<Text>(slot, "Importing the key");
        const char* message = "Key imported successfully";
        if (args_.json)
            print({{"imported", true}, {"message", message}});
        else
            io_.out << message << "\n";
    }

    // Registers unconditionally, even when credentials already exist, which ensureRegistered would
    // skip.
    void registerDevice() {
        if (!runRegistration())
            throw Failure{1, "Device registration failed"};
        const std::string name = core_.tokens().storedWalletName().value_or("");
        if (args_.json)
            print({{"registered", true}, {"wallet_name", name}});
        else
            io_.out << "Registered: wallet " << name << "\n";
    }

    // Needs no registration. The fetch reports through its own callback, where applied false
    // carries the failure text.
    void price() {
        auto outcome = std::make_shared<std::optional<PriceFetchResult>>();
        wallet().fetchPLRPrice([outcome](const PriceFetchResult& result) { *outcome = result; });
        wait([&] { return outcome->has_value(); }, "Fetching the price");
        if (!(*outcome)->applied)
            throw Failure{1, (*outcome)->failure};
        if (args_.json)
            print(priceJson(wallet().plrPriceUSD(), wallet().fiatRates()));
        else
            io_.out << formatPrice(wallet().plrPriceUSD(), wallet().fiatRates());
    }

    // Makes no request and runs no wait, so it finishes without running the loop.
    void forgetServerKey() {
        const auto& config = core_.config();
        const std::string server = config.proxyHost + ":" + std::to_string(config.proxyPort);
        const bool removed = core_.pins().forget(config.proxyHost, config.proxyPort);
        // A pin set in the configuration is reported separately, because forget removes only the
        // stored key.
        const bool configured = core_.pins().hasConfiguredPin();
        if (args_.json) {
            print({{"server", server}, {"removed", removed}, {"configured_pin", configured}});
            return;
        }
        io_.out << (removed ? "Forgot the stored key of " + server +
                                  ": the next connection pins the key it finds."
                            : "No key stored for " + server + ".")
                << "\n";
        if (configured)
            io_.out << "The configuration pins this server's key (server_pin); change it there.\n";
    }

    // args_ and io_ are references, so the caller's objects must outlive the Session.
    const CliArgs& args_;
    CliIo& io_;
    RunLoopScheduler scheduler_;
    WalletCore core_;
    Progress progress_;
};

} // namespace

// Help needs no profile. A ConfigError while loading the profile exits 2, a Failure exits with its
// own status, and any other exception exits 1.
int runCommand(const CliArgs& args, CliIo& io) {
    if (args.command == Command::help) {
        io.out << kUsage << kProfileFlagsHelp;
        return 0;
    }
    LoadedProfile loaded;
    try {
        loaded = loadProfile(args.profile);
    } catch (const ConfigError& e) {
        io.err << "pelorin-cli: " << e.what() << "\n";
        return 2;
    }
    try {
        Session session(args, io, loaded);
        session.run();
        return 0;
    } catch (const Failure& failure) {
        io.err << (failure.status == 2 ? "pelorin-cli: " : "") << failure.message << "\n";
        return failure.status;
    } catch (const std::exception& e) {
        io.err << "pelorin-cli: " << e.what() << "\n";
        return 1;
    }
}

} // namespace plr::cli
