import app.sorahami.StandInActivity;

/**
 * The story read by a Java host, for its resident set measured from outside: the library loaded by a
 * JVM as an activity loads it, on a 1080 x 1920 surface, the title's start entry, then a tap every
 * 0.4 s (20 frames) through the prologue and chapter 1, as bench/story-prologue-chapter1.script reads
 * them on the desktop. Run from a release build:
 *
 *   javac -cp build/release/host/jni/sorahami_host_standin.jar -d /tmp/story bench/java/StoryMemory.java
 *   /usr/bin/time -v java -cp build/release/host/jni/sorahami_host_standin.jar:/tmp/story StoryMemory \
 *       $PWD/build/release/host/jni/libsorahami.so $PWD/build/release/assets "$(mktemp -d)"
 */
public final class StoryMemory {
    private StoryMemory() {}

    private static void frames(StandInActivity activity, int count) {
        for (int i = 0; i < count; ++i) {
            activity.onDrawFrame();
        }
    }

    public static void main(String[] arguments) {
        if (arguments.length != 3) {
            System.err.println("usage: StoryMemory <library> <assets> <writable directory>");
            System.exit(2);
        }
        StandInActivity.loadLibrary(arguments[0]);
        StandInActivity activity = new StandInActivity(arguments[1], arguments[2]);
        if (!activity.onCreate()) {
            System.err.println("the game did not start");
            System.exit(1);
        }
        activity.onResume();
        activity.onSurfaceChanged(1080, 1920);
        frames(activity, 50);
        activity.tap(0.5f, 0.3f); // the title's start entry
        frames(activity, 75);
        for (int tap = 0; tap < 259; ++tap) {
            activity.tap(0.75f, 0.59f); // turns the page, and picks the right-hand answer
            frames(activity, 20);
        }
        frames(activity, 150);
        activity.onDestroy();
        System.out.println("read");
    }
}
