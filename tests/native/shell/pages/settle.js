// A call's outcome as a plain record, so a rejection can be reported like an answer.
export async function settle(promise) {
  try {
    return { ok: true, value: await promise };
  } catch (error) {
    return { ok: false, error: typeof error === 'string' ? error : String(error) };
  }
}
