package zelisr.hook;

import zelisr.script.Engine;

/**
 * The test hook of the registry classes, in its scripted form: every registry call consults
 * {@link zelisr.script.Script} while {@link #ON} is set.
 *
 * <p>{@link #ON} is true while anything can happen on a call: recording is on, a rule is set or
 * random failures are on. When it is false a registry call costs one volatile read more than in
 * the reference jar.
 */
public final class Hook {
    /** Written only by the engine, whenever recording, rules or random failures change. */
    public static volatile boolean ON = true;

    /**
     * A compile-time constant, true here and false in the plain hook: the registry's once-only
     * registrations ({@link #onReset}) are compiled only into the scripted jars.
     */
    public static final boolean SCRIPTED = true;

    /** Returned by {@link #before} when the call goes ahead normally. */
    public static final Object PROCEED = new Object();

    private Hook() {
    }

    /**
     * Records the call and applies its rule: throws, returns the value the method is to return
     * (or an {@link ArrayRule} for a listing), or returns {@link #PROCEED}.
     */
    public static Object before(String key, Object... args) {
        return Engine.before(key, args);
    }

    /**
     * The hook of an exception's accessors: as {@link #before} for an exception raised by a rule,
     * {@link #PROCEED} for any other (only exceptions thrown by a test rule consult rules).
     */
    public static Object beforeAccessor(Object exception, String key, Object... args) {
        return Engine.scripted(exception) ? Engine.before(key, args) : PROCEED;
    }

    /** Registers state that {@code Script.reset()} clears. */
    public static void onReset(Runnable action) {
        Engine.onReset(action);
    }
}
