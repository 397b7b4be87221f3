/*
 * Turns a stored exception into a kind name and a message by rethrowing it and letting the order
 * of the handlers pick the pair.
 */
#include "runtime/failure_text.h"

#include "ruzAzuruz/exception.h"

#include <new>
#include <system_error>

namespace rt {

FailureText DescribeFailure(const std::exception_ptr& failure) noexcept {
    if (!failure)
        return {"Exception", "Unknown exception"};
    // The types named first all derive from std::exception, so its handler has to come after
    // theirs.
    try {
        std::rethrow_exception(failure);
    } catch (const rt::Exception& error) {
        return {error.ClassName(), error.Message()};
    } catch (const std::bad_alloc&) {
        return {"EOutOfMemory", "Out of memory"};
    } catch (const std::system_error& error) {
        return {"EOSError", error.what()};
    } catch (const std::exception& error) {
        return {"Exception", error.what()};
    } catch (...) {
        return {"Exception", "Unknown exception"};
    }
}

} // namespace rt
