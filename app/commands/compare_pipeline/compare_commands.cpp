/*
 * Turns the arguments of the two compare commands into calls on the application's one
 * CompareEngine. Preparing runs a whole job and answers its result as JSON; cancelling only raises
 * the job generation, which a running job notices at its next checkpoint.
 */
#include "commands/compare_pipeline/compare_commands.h"

#include "command_interface/app.h"
#include "commands/compare_pipeline/compare_job.h"

namespace lumvexa {

namespace {

Result<CompareEngine*> engine_of(CommandCall const& call)
{
    if (!call.app.compare_engine)
        return error("state not managed: CompareEngine");
    return call.app.compare_engine.get();
}

Result<Json> prepare_compare_pair(CommandCall const& call)
{
    auto const path_a = call.args.required<std::string>("pathA");
    auto const path_b = call.args.required<std::string>("pathB");
    auto const job_id = call.args.required<uint64_t>("jobId");
    auto* engine = TRY(engine_of(call));
    auto const answer = TRY(run_compare_job(*engine, path_a, path_b, job_id));
    return Json(to_json(answer));
}

Result<Json> cancel_compare_job(CommandCall const& call)
{
    auto const job_id = call.args.required<uint64_t>("jobId");
    auto* engine = TRY(engine_of(call));
    // A job counts as cancelled once the generation exceeds its id: cancelling 7 raises it to 8,
    // and job 8 still runs. The largest id is passed unchanged, as adding one would wrap to 0.
    engine->raise_generation(job_id == UINT64_MAX ? job_id : job_id + 1);
    return Json(nullptr);
}

constexpr CommandSpec COMMANDS[] = {
    { "prepare_compare_pair", Runs::AsyncTask, prepare_compare_pair },
    { "cancel_compare_job", Runs::AsyncTask, cancel_compare_job },
};

} // namespace

std::span<CommandSpec const> compare_pipeline_commands() { return COMMANDS; }

} // namespace lumvexa
